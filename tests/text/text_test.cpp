/*
 * Tests the text helpers: lossy_utf8 and code_points both replace invalid UTF-8 with U+FFFD, and
 * file_extension takes the text after the last dot.
 */
#include <gtest/gtest.h>

#include "text/file_name.hpp"
#include "text/utf8.hpp"

namespace varaza {
namespace {

struct LossyCase {
  std::string bytes;
  std::string text;
};

// Replacements are counted per maximal invalid subpart. A truncated but valid prefix such as F0 9F
// 93 is one subpart, while a byte that can start no valid sequence (C0, or F4 followed by 90) is a
// subpart of its own, and each byte after it is too.
TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpartOnce) {
  const LossyCase cases[] = {
      {"IMG_0001.jpg", "IMG_0001.jpg"},
      {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},                 // valid é kept
      {"caf\xE9.jpg", "caf\xEF\xBF\xBD.jpg"},                 // Latin-1 é
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},               // a 4-byte character
      {"\xF0\x9F\x93", "\xEF\xBF\xBD"},                       // cut short: one replacement
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                   // cut short before a valid byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong: two bad bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                       // a real U+FFFD stays
      {"", ""},
  };
  // Streaming c.bytes names the failing input in the test output.
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

TEST(CodePoints, DecodesScalarValuesAndReplacesInvalidBytes) {
  EXPECT_EQ(code_points("To \xC3\xA9\xF0\x9F\x93\xB7"), (std::u32string{U'T', U'o', U' ', 0xE9, 0x1F4F7}));
  EXPECT_EQ(code_points("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
}

// A dot that is the name's first character does not count, so ".jpg" has no extension while
// "..jpg" gives "jpg". A trailing dot gives an empty extension, which is distinct from nullopt.
TEST(FileExtension, FollowsTheLastDotRule) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"photo.jpg", "jpg"}, {"a.b.JPG", "JPG"},   {"photo.tar.jpg", "jpg"},
      {".jpg", std::nullopt}, {"..", std::nullopt}, {"noext", std::nullopt},
      {"a.", ""},           {"..jpg", "jpg"},      {".hidden.png", "png"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(file_extension(name), extension) << name;
}

}  // namespace
}  // namespace varaza
