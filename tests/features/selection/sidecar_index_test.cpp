// Normalising the typed extensions and finding companion files in a real folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "selection/sidecar_index.hpp"
#include "selection/test_paths.hpp"
#include "support/temp_folder.hpp"

namespace varaza::selection {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Only the result is sorted; each expected set is written already in sorted order.
ExtensionSet sorted(ExtensionSet set) {
  std::sort(set.begin(), set.end());
  return set;
}

TEST(NormalizeExtensionsTest, TrimsStripsLowersAndDropsRepeats) {
  struct Case {
    std::vector<std::string> typed;
    ExtensionSet expected;
  };
  // "  ..XMP" is trimmed, loses all its leading dots and is lowercased to xmp, which repeats the
  // plain "xmp". ".." and "" become empty and are dropped. No-break, ideographic and em spaces are
  // trimmed like tabs. A trailing dot, or a space left after the stripped dot, stays. Non-ASCII
  // letters are lowercased as well.
  const Case cases[] = {
      {{"  ..XMP", "xmp", "..", "", "Raw"}, {"raw", "xmp"}},
      {{"\u00A0\u3000.CR2\t\n", "cr2", ".cr2"}, {"cr2"}},
      {{"xmp."}, {"xmp."}},
      {{". xmp"}, {" xmp"}},
      {{"x mp"}, {"x mp"}},
      {{"ÉTÉ", "ΣΑΣ"}, {"été", "σας"}},
      {{"\u2003"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sorted(normalize_extensions(c.typed)), c.expected);
}

// Collects the names of the files found for one photo, sorted so that listing order does not
// matter.
std::vector<std::string> companion_names(std::string_view photo, const SidecarIndex& index,
                                         const ExtensionSet& extensions) {
  std::vector<std::string> names;
  for (const SidecarFile* file : sidecar_source_paths_for(photo, index, extensions)) {
    names.push_back(file->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SidecarIndexTest, SameStemAnyCaseOfExtension) {
  TempFolder dir;
  for (const char* name : {"IMG_1.jpg", "IMG_1.XMP", "img_1.xmp", "IMG_1.tar.xmp", "IMG_1.",
                           "IMG_1", "IMG_2.jpg", "IMG_2.cr2"}) {
    dir.write(name, name);
  }
  const ExtensionSet xmp = normalize_extensions({"xmp"});
  SidecarIndex index = build_sidecar_index(at(dir.path()), xmp);
  // Only IMG_1.XMP shares the stem IMG_1 exactly. img_1.xmp differs in the stem's case,
  // IMG_1.tar.xmp has the stem IMG_1.tar, and "IMG_1." and "IMG_1" carry no xmp extension.
  EXPECT_EQ(companion_names("IMG_1.jpg", index, xmp), std::vector<std::string>{"IMG_1.XMP"});
  EXPECT_EQ(companion_names("IMG_1.tar.jpg", index, xmp),
            std::vector<std::string>{"IMG_1.tar.xmp"});
  EXPECT_TRUE(companion_names("IMG_2.jpg", index, xmp).empty());
  // A name with a folder part finds nothing, even though IMG_1.XMP would match its stem.
  EXPECT_TRUE(companion_names("sub/IMG_1.jpg", index, xmp).empty());

  const ExtensionSet both = normalize_extensions({"jpg", ".CR2"});
  SidecarIndex both_index = build_sidecar_index(at(dir.path()), both);
  EXPECT_TRUE(companion_names("IMG_1.jpg", both_index, both).empty());  // never itself
  EXPECT_EQ(companion_names("IMG_2.jpg", both_index, both), std::vector<std::string>{"IMG_2.cr2"});
  EXPECT_EQ(companion_names("IMG_2.cr2", both_index, both), std::vector<std::string>{"IMG_2.jpg"});
  // A trailing slash on the photo's name still finds IMG_2.cr2, and its path is that file inside
  // the indexed folder.
  auto paths = sidecar_source_paths_for("IMG_2.jpg/", both_index, both);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->path.text(), dir / "IMG_2.cr2");
}

// IMG_1.XMP and IMG_1.xmp share one key. The expected winner is read from the folder's own listing
// order instead of being assumed.
TEST(SidecarIndexTest, OfTwoFilesWithOneKeyTheLaterListedWins) {
  TempFolder dir;
  dir.write("IMG_1.XMP", "upper");
  dir.write("IMG_1.xmp", "lower");
  const ExtensionSet xmp = {"xmp"};
  SidecarIndex index = build_sidecar_index(at(dir.path()), xmp);
  auto found = sidecar_source_paths_for("IMG_1.jpg", index, xmp);
  ASSERT_EQ(found.size(), 1u);
  std::string later;
  for (const auto& entry : fs::directory_iterator(dir.path())) later = entry.path().filename();
  EXPECT_EQ(found[0]->name, later);
}

TEST(SidecarIndexTest, LinksToFilesCountFoldersAndDanglingLinksDoNot) {
  TempFolder dir;
  dir.write("elsewhere/real.xmp", "r");
  fs::create_symlink(dir / "elsewhere/real.xmp", dir / "A.xmp");
  fs::create_symlink(dir / "missing.xmp", dir / "B.xmp");
  fs::create_directory(dir / "C.xmp");
  dir.write("D\xff.xmp", "not UTF-8");
  const ExtensionSet xmp = {"xmp"};
  SidecarIndex index = build_sidecar_index(at(dir.path()), xmp);
  // A link to a file counts. A dangling link, a folder named like a sidecar and a name that is not
  // UTF-8 are all left out.
  EXPECT_EQ(companion_names("A.jpg", index, xmp), std::vector<std::string>{"A.xmp"});
  EXPECT_TRUE(companion_names("B.jpg", index, xmp).empty());
  EXPECT_TRUE(companion_names("C.jpg", index, xmp).empty());
  EXPECT_TRUE(companion_names("D\xff.jpg", index, xmp).empty());
}

TEST(SidecarIndexTest, UnlistableFolderGivesNothing) {
  TempFolder dir;
  EXPECT_TRUE(build_sidecar_index(at(dir / "missing"), {"xmp"}).empty());
  dir.write("locked/IMG_1.xmp", "x");
  fs::permissions(dir / "locked", fs::perms::none);
  if (::geteuid() != 0) {  // root lists any folder
    EXPECT_TRUE(build_sidecar_index(at(dir / "locked"), {"xmp"}).empty());
  }
  // Access is given back so that the temporary folder can be removed afterwards.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace varaza::selection
