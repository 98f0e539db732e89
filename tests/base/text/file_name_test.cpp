// Plain file names, stems and extensions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/file_name.hpp"

namespace varaza {
namespace {

using namespace std::string_literals;

// One row of the table: the input text and the single component plain_file_name must give, or
// nullopt where it must refuse the text.
struct PlainCase {
  std::string text;
  std::optional<std::string> component;
};

// Trailing slashes and trailing "." segments are dropped. A leading segment, a lone "." or "..",
// an empty text or any NUL byte makes the text refused: "a//./" gives "a", but "x/.." and "./x"
// are refused.
TEST(PlainFileNameTest, KeepsOnlySingleComponents) {
  // The "s suffix keeps embedded NUL bytes in the std::string; a plain literal would end at the
  // first NUL.
  const PlainCase cases[] = {
      {"IMG_1.jpg", "IMG_1.jpg"},
      {"IMG_1.jpg/", "IMG_1.jpg"},
      {"IMG_1.jpg//", "IMG_1.jpg"},
      {"IMG_1.jpg/.", "IMG_1.jpg"},
      {"a//./", "a"},
      {"..x", "..x"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"../", std::nullopt},
      {"./x", std::nullopt},
      {"./IMG_1.jpg", std::nullopt},
      {"/IMG_1.jpg", std::nullopt},
      {"sub/IMG_1.jpg", std::nullopt},
      {"../IMG_1.jpg", std::nullopt},
      {"x/..", std::nullopt},
      {"//", std::nullopt},
      {"IMG_1.jpg\0.x"s, std::nullopt},
      {"IMG_1.jpg/\0"s, std::nullopt},
      {"\0"s, std::nullopt},
  };
  for (const auto& c : cases) {
    // The result is turned into an owning optional string so it compares with the row's
    // std::optional<std::string>.
    auto got = plain_file_name(c.text);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.component)
        << "text: \"" << c.text << "\"";
  }
}

// The system is only ever given the text the code reasons about.
TEST(FilePathTest, HoldsNoNulAndJoinsOnlyPlainNames) {
  EXPECT_EQ(FilePath::from_text("/photos/a b")->text(), "/photos/a b");
  // An empty text is accepted and stays empty.
  EXPECT_EQ(FilePath::from_text(""s)->text(), "");
  // A NUL anywhere makes from_text fail, so no FilePath holds one.
  EXPECT_FALSE(FilePath::from_text("/photos\0/x"s));

  const struct {
    std::string folder;
    std::string name;
    std::optional<std::string> path;
  } cases[] = {
      {"/photos", "IMG_1.jpg", "/photos/IMG_1.jpg"},
      {"/photos/", "IMG_1.jpg", "/photos/IMG_1.jpg"},
      {"", "IMG_1.jpg", "IMG_1.jpg"},
      {"/photos", "IMG_1.jpg/", "/photos/IMG_1.jpg"},
      {"/photos", "../IMG_1.jpg", std::nullopt},
      {"/photos", "sub/IMG_1.jpg", std::nullopt},
      {"/photos", "IMG_1.jpg\0.x"s, std::nullopt},
  };
  for (const auto& c : cases) {
    // in_folder puts exactly one separator between folder and name, and uses the name alone for an
    // empty folder. It refuses any name that plain_file_name refuses, so "../IMG_1.jpg" and
    // "sub/IMG_1.jpg" give nullopt, while "IMG_1.jpg/" is cut back to its component.
    auto joined = FilePath::in_folder(*FilePath::from_text(c.folder), c.name);
    EXPECT_EQ(joined ? std::optional<std::string>(joined->text()) : std::nullopt, c.path)
        << c.folder << " + " << c.name;
  }
  // c_str gives the same text as a NUL-terminated string.
  EXPECT_STREQ(FilePath::from_text("/a/b")->c_str(), "/a/b");
}

struct StemCase {
  std::string name;
  std::string stem;
  std::optional<std::string> extension;
};

// A leading dot belongs to the stem, so ".hidden" has no extension while ".hidden.jpg" splits at
// its last dot. A trailing dot gives an empty extension, which is not the same as none: "name."
// gives "name" and "".
TEST(StemAndExtensionTest, SplitsAtTheLastDot) {
  const StemCase cases[] = {
      {"IMG_0042.JPG", "IMG_0042", "JPG"},
      {"archive.tar.gz", "archive.tar", "gz"},
      {"README", "README", std::nullopt},
      {".hidden", ".hidden", std::nullopt},
      {".profile", ".profile", std::nullopt},
      {".hidden.jpg", ".hidden", "jpg"},
      {"name.", "name", ""},
      {"..", "..", std::nullopt},
      {"..x", ".", "x"},
  };
  for (const auto& c : cases) {
    auto [stem, extension] = split_stem_extension(c.name);
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(extension ? std::optional<std::string>(std::string(*extension)) : std::nullopt,
              c.extension)
        << c.name;
  }
}

TEST(FileExtension, FollowsTheLastDotRule) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"photo.jpg", "jpg"},
      {"a.b.JPG", "JPG"},
      {"photo.tar.jpg", "jpg"},
      {".jpg", std::nullopt},
      {"..", std::nullopt},
      {"noext", std::nullopt},
      {"a.", ""},
      {"..jpg", "jpg"},
      {".hidden.png", "png"},
  };
  // file_extension follows the same rule: only a first-character dot is not a split point. So
  // ".jpg" and ".." have none, "..jpg" gives "jpg", and "a." gives an empty extension.
  for (const auto& [name, extension] : cases) EXPECT_EQ(file_extension(name), extension) << name;
}

}  // namespace
}  // namespace varaza
