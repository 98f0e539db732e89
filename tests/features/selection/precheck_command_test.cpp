// The two conflict pre-checks, end to end through the command harness on real folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "selection/selection_calls.hpp"
#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

namespace fs = std::filesystem;

// Packs the five keys the export pre-check reads and sends them through the harness as JSON text.
// Extensions default to none and annotations to on, so a call giving only selections checks each
// photo's own name and its annotation names, with no companion files.
InvokeOutcome precheck_export(const std::string& source, const std::string& output, Json selections,
                              Json extensions = Json::array(), bool annotations = true) {
  Json args = {{"sourceFolder", source},
               {"outputFolder", output},
               {"selections", selections},
               {"additionalExtensions", extensions},
               {"includeAnnotations", annotations}};
  return invoke("precheck_export_conflicts", args.dump());
}

// The annotation pre-check takes only the source folder and the selections. It has no output
// folder, so it looks for planned names in the source folder itself.
InvokeOutcome precheck_annotations(const std::string& source, Json selections) {
  Json args = {{"sourceFolder", source}, {"selections", selections}};
  return invoke("precheck_annotation_conflicts", args.dump());
}

TEST(PrecheckExportTest, ListsPerPhotoThePhotoItsCompanionsItsAnnotations) {
  TempFolder src, out;
  for (const char* name : {"IMG_1.jpg", "IMG_1.XMP", "IMG_1.cr2", "IMG_2.jpg", "IMG_2.xmp"}) {
    src.write(name, name);
  }
  for (const char* name : {"IMG_2.xmp", "IMG_2.annotation-drawing.png", "IMG_1.comment.txt",
                           "IMG_1.XMP", "IMG_1.jpg", "IMG_1.cr2"}) {
    out.write(name, "taken");
  }
  Json selections = {photo("IMG_1.jpg", annotation("nice")),
                     photo("IMG_2.jpg", annotation(nullptr, false, nullptr, true))};
  // The typed " .xmp" and "CR2" still find IMG_1.XMP and IMG_1.cr2 under their names in the
  // source. A name is listed only when that exact name is taken in the output folder, so
  // IMG_2.jpg, which is absent there, drops out. The answer follows the photo, then its
  // companions, then its annotation files.
  auto outcome = precheck_export(src.path(), out.path(), selections, {" .xmp", "CR2"});
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(outcome.answer, Json({"IMG_1.jpg", "IMG_1.XMP", "IMG_1.cr2", "IMG_1.comment.txt",
                                  "IMG_2.xmp", "IMG_2.annotation-drawing.png"}));

  // With only xmp as an extension and annotations off, the cr2 and both annotation names drop out.
  // IMG_2.xmp stays because companions are still checked.
  auto without = precheck_export(src.path(), out.path(), selections, {"xmp"}, false);
  EXPECT_EQ(without.answer, Json({"IMG_1.jpg", "IMG_1.XMP", "IMG_2.xmp"}));
}

TEST(PrecheckExportTest, WhatCountsAsExisting) {
  TempFolder src, out;
  fs::create_directory(out / "folder.jpg");
  fs::create_symlink(out / "nowhere", out / "dangling.jpg");
  out.write("IMG_1.comment.txt", "taken");
  out.write("sub/IMG_3.jpg", "taken");
  // IMG_1.jpg and IMG_1.png both plan IMG_1.comment.txt, which is the source of the repeat in the
  // answer. sub/IMG_3.jpg exists in the output but is not listed.
  Json selections = {photo("folder.jpg"),
                     photo("dangling.jpg"),
                     photo("IMG_1.jpg", annotation("a")),
                     photo("IMG_1.png", annotation("b")),
                     photo("sub/IMG_3.jpg", annotation("c")),
                     photo("folder.jpg/")};
  auto outcome = precheck_export(src.path(), out.path(), selections);
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  // A folder counts, a dangling link does not, repeats stay, a name with a folder part
  // contributes nothing, a name with a trailing slash is listed as given.
  EXPECT_EQ(outcome.answer,
            Json({"folder.jpg", "IMG_1.comment.txt", "IMG_1.comment.txt", "folder.jpg/"}));
}

TEST(PrecheckExportTest, MissingOrEmptyExportFolderGivesNothing) {
  TempFolder src;
  src.write("README.md", "x");
  // A missing output folder is not an error: the call succeeds with an empty list.
  auto missing = precheck_export(src.path(), src / "not/there", {photo("README.md")});
  ASSERT_TRUE(missing.fulfilled);
  EXPECT_EQ(missing.answer, Json::array());
  // The working folder (the project root, which has a README.md) is never looked at.
  auto empty = precheck_export(src.path(), "", {photo("README.md")});
  ASSERT_TRUE(empty.fulfilled);
  EXPECT_EQ(empty.answer, Json::array());
}

TEST(PrecheckExportTest, SourceMustBeAFolder) {
  TempFolder dir;
  dir.write("file", "x");
  fs::create_symlink(dir.path(), dir / "link");
  // A plain file, a missing path and an empty string are each refused with notADirectory, carrying
  // the path exactly as given. The selections are empty, so the refusal comes from the source
  // check alone.
  for (std::string source : {dir / "file", dir / "missing", std::string()}) {
    auto outcome = precheck_export(source, dir.path(), Json::array());
    ASSERT_FALSE(outcome.fulfilled) << source;
    EXPECT_EQ(outcome.answer, Json({{"code", "notADirectory"}, {"path", source}}));
    auto annotations = precheck_annotations(source, Json::array());
    EXPECT_EQ(annotations.answer, outcome.answer);
  }
  // A link to a folder is followed and accepted as the source.
  EXPECT_TRUE(precheck_export(dir / "link", dir.path(), Json::array()).fulfilled);
}

TEST(PrecheckAnnotationTest, ListsThePlannedNamesFoundBesideTheOriginals) {
  TempFolder src;
  for (const char* name : {"IMG_1.comment.txt", "IMG_1.annotation-audio.m4a",
                           "IMG_2.annotation-drawing.png", "IMG_3.comment.txt"}) {
    src.write(name, "taken");
  }
  // IMG_1 plans a comment, an m4a audio file and a drawing, and only the first two exist.
  // IMG_3.comment.txt exists, but an empty annotation plans nothing, so it is not listed.
  // IMG_1.png plans IMG_1.comment.txt a second time, and the repeat is kept.
  Json selections = {photo("IMG_1.jpg", annotation("a", true, "m4a", true)),
                     photo("IMG_2.jpg", annotation("", true, nullptr, true)),
                     photo("IMG_3.jpg", annotation()), photo("IMG_1.png", annotation("b"))};
  auto outcome = precheck_annotations(src.path(), selections);
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(outcome.answer, Json({"IMG_1.comment.txt", "IMG_1.annotation-audio.m4a",
                                  "IMG_2.annotation-drawing.png", "IMG_1.comment.txt"}));
}

TEST(PrecheckArgumentsTest, MalformedSelectionsAreRefusedByTheShell) {
  TempFolder src;
  // The cases are null, an object instead of a list, and a photo lacking its annotation. Each is
  // refused with a plain string naming the bad argument, not the code-and-path object a bad folder
  // gives.
  const Json bad[] = {nullptr, Json::object(), Json::array({{{"id", "a"}, {"fileName", "a.jpg"}}})};
  for (const Json& selections : bad) {
    auto outcome = precheck_annotations(src.path(), selections);
    ASSERT_FALSE(outcome.fulfilled) << selections;
    ASSERT_TRUE(outcome.answer.is_string()) << outcome.answer;
    EXPECT_NE(outcome.answer.get<std::string>().find("selections"), std::string::npos);
  }
  // Leaving out includeAnnotations is refused in the same way, with a message naming that key.
  auto missing = invoke("precheck_export_conflicts", Json({{"sourceFolder", src.path()},
                                                           {"outputFolder", src.path()},
                                                           {"selections", Json::array()},
                                                           {"additionalExtensions", Json::array()}})
                                                         .dump());
  ASSERT_TRUE(missing.answer.is_string());
  EXPECT_NE(missing.answer.get<std::string>().find("includeAnnotations"), std::string::npos);
}

}  // namespace
}  // namespace varaza::testing
