// The annotation stems and file names planned from a photo's name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "selection/annotation_names.hpp"

namespace varaza::selection {
namespace {

using namespace std::string_literals;

// Only the last extension is dropped and a leading dot does not start one; a trailing "/" or "/."
// is tolerated, but any other folder part, an empty name, "." or ".." yields no stem.
TEST(AnnotationStemTest, FollowsThePlainNameRule) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"IMG_0042.JPG", "IMG_0042"},
      {"wedding.final.jpg", "wedding.final"},
      {"README", "README"},
      {".hidden", ".hidden"},
      {".hidden.jpg", ".hidden"},
      {"name.", "name"},
      {"IMG_0042.jpg/", "IMG_0042"},
      {"IMG_0042.jpg/.", "IMG_0042"},
      {"sub/IMG_0042.jpg", std::nullopt},
      {"/IMG_0042.jpg", std::nullopt},
      {"./IMG_0042.jpg", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(annotation_stem(name), stem) << name;
}

// One photo name, its annotation, and the file names expected back, in the order planned.
struct PlanCase {
  std::string label;
  std::string file_name;
  AnnotationInfo annotation;
  std::vector<std::string> names;
};

// A comment file needs non-empty text, and a blank " " still counts. An audio file needs the audio
// flag, an extension, and an extension without a slash or NUL, which is used exactly as given,
// even if empty or upper case. A name with any folder part plans nothing at all.
TEST(PlannedAnnotationNamesTest, CommentAudioDrawingInOrder) {
  const PlanCase cases[] = {
      {"all three",
       "IMG_1.jpg",
       {"nice", true, "m4a", true},
       {"IMG_1.comment.txt", "IMG_1.annotation-audio.m4a", "IMG_1.annotation-drawing.png"}},
      {"folder part", "sub/IMG_1.jpg", {"nice", true, "m4a", true}, {}},
      {"absolute", "/IMG_1.jpg", {"nice", true, "m4a", true}, {}},
      {"dot slash", "./IMG_1.jpg", {"nice", true, "m4a", true}, {}},
      {"empty name", "", {"nice", true, "m4a", true}, {}},
      {"audio without extension",
       "IMG_1.jpg",
       {std::nullopt, true, std::nullopt, true},
       {"IMG_1.annotation-drawing.png"}},
      {"extension without audio", "IMG_1.jpg", {std::nullopt, false, "m4a", false}, {}},
      {"extension with a slash",
       "IMG_1.jpg",
       {"x", true, "m4a/../x", true},
       {"IMG_1.comment.txt", "IMG_1.annotation-drawing.png"}},
      // The system would cut these at the NUL and write over another file.
      {"extension with a NUL",
       "IMG_1.jpg",
       {"x", true, "jpg\0x"s, true},
       {"IMG_1.comment.txt", "IMG_1.annotation-drawing.png"}},
      {"name with a NUL", "IMG_1.jpg\0.x"s, {"nice", true, "m4a", true}, {}},
      {"empty extension",
       "IMG_1.jpg",
       {std::nullopt, true, "", false},
       {"IMG_1.annotation-audio."}},
      {"two dots", "IMG_1.jpg", {std::nullopt, true, "..", false}, {"IMG_1.annotation-audio..."}},
      {"upper case kept",
       "IMG_1.jpg",
       {std::nullopt, true, "MP3", false},
       {"IMG_1.annotation-audio.MP3"}},
      {"empty comment", "IMG_1.jpg", {"", false, std::nullopt, false}, {}},
      {"blank comment", "IMG_1.jpg", {" ", false, std::nullopt, false}, {"IMG_1.comment.txt"}},
      {"trailing slash", "IMG_1.jpg/", {"x", false, std::nullopt, false}, {"IMG_1.comment.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planned_annotation_names(c.file_name, c.annotation), c.names) << c.label;
  }
}

// The files pair the planned names with the fetched contents, which are copied byte for byte,
// including non-ASCII text and NUL bytes.
TEST(PlannedAnnotationFilesTest, SameNamesWithTheFetchedContents) {
  SidecarAnnotation sidecar{.file_name = "IMG_1.jpg",
                            .text = "ça va\n",
                            .audio = AnnotationAudio{"m4a", std::string("\0a\x01", 3)},
                            .drawing = std::string()};
  auto files = planned_annotation_files(sidecar);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "IMG_1.comment.txt");
  EXPECT_EQ(files[0].content, "ça va\n");
  EXPECT_EQ(files[1].name, "IMG_1.annotation-audio.m4a");
  EXPECT_EQ(files[1].content, std::string_view("\0a\x01", 3));
  EXPECT_EQ(files[2].name, "IMG_1.annotation-drawing.png");
  EXPECT_EQ(files[2].content, "");  // a drawing of zero bytes is still a file

  // With the text emptied, each unsafe extension below drops the audio file and leaves only the
  // drawing.
  sidecar.text = "";
  for (std::string extension : {"a/b"s, "m4a\0x"s}) {
    sidecar.audio->extension = extension;
    auto dropped = planned_annotation_files(sidecar);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].name, "IMG_1.annotation-drawing.png");
  }

  // A parent-folder part in the name plans no file at all.
  sidecar.file_name = "../IMG_1.jpg";
  EXPECT_TRUE(planned_annotation_files(sidecar).empty());
}

}  // namespace
}  // namespace varaza::selection
