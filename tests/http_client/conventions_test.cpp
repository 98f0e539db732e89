// Address building and text decoding, the pure parts of the request conventions.
#include <gtest/gtest.h>

#include "http_client/http_client.hpp"

namespace varaza::http {
namespace {

// base_address strips only trailing slashes. Whitespace counts as content at either end, so "v1/ "
// keeps its slash because a space ends it, and "///" shrinks to an empty string.
TEST(BaseAddress, RemovesEveryTrailingSlashAndNothingElse) {
  struct Case {
    std::string in, out;
  } cases[] = {{"https://api.example/v1", "https://api.example/v1"},
               {"https://api.example/v1/", "https://api.example/v1"},
               {"https://api.example/v1///", "https://api.example/v1"},
               {"https://api.example/v1/ ", "https://api.example/v1/ "},
               {" https://api.example", " https://api.example"},
               {"///", ""},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(base_address(c.in), c.out) << c.in;
}

// Each byte outside letters, digits and "-._~" becomes %XX in upper-case hex, so "%" itself
// becomes "%25" and the two-byte UTF-8 "é" becomes two escapes.
TEST(PathSegment, EncodesEverythingButUnreservedBytes) {
  struct Case {
    std::string id, segment;
  } cases[] = {{"AZaz09-._~", "AZaz09-._~"},
               {"a/b?c#d", "a%2Fb%3Fc%23d"},
               {"50% off", "50%25%20off"},
               {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
               {"...", "..."},
               {".a", ".a"},
               {std::string("\0\x7F", 2), "%00%7F"}};
  for (const Case& c : cases) {
    // Dots alone pass when there are three or when a dot is followed by other text. Only "", "."
    // and ".." fail, as the second loop shows.
    auto segment = path_segment(c.id);
    // ASSERT ends the test on failure, so the dereference below never runs on an error result.
    ASSERT_TRUE(segment) << c.id;
    EXPECT_EQ(*segment, c.segment);
  }
  for (std::string id : {"", ".", ".."}) {
    auto segment = path_segment(id);
    // The failure check comes first because error() is read next. Only the fixed prefix is
    // compared, which leaves the rest of the message free to change.
    ASSERT_FALSE(segment) << id;
    EXPECT_TRUE(segment.error().starts_with("error building request: the id")) << segment.error();
  }
}

// Splits each UTF-16 code unit into two bytes, high byte first when big_endian is set. For
// example, U+00E9 gives "\x00\xE9" big-endian and "\xE9\x00" little-endian. A character above
// U+FFFF is already two units (a surrogate pair) in the u16 string.
std::string utf16(std::u16string_view text, bool big_endian) {
  std::string out;
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

// decode_text always returns UTF-8. A leading byte order mark overrides the charset and is
// dropped. A missing or unknown charset means UTF-8. ISO-8859-1 is read as windows-1252, so 0x80
// becomes the euro sign. Bad input becomes U+FFFD: one per byte of an overlong form or an encoded
// surrogate, one for a cut-short sequence.
TEST(DecodeText, CharsetOfTheContentTypeWithTheByteOrderMarkDeciding) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string name, content_type, bytes, text;
  } cases[] = {
      {"no charset is UTF-8", "application/json", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"no Content-Type at all", "", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"an unknown charset is UTF-8", "text/plain; charset=x-no-such-thing", "caf\xC3\xA9",
       "caf\xC3\xA9"},
      {"latin-1 means windows-1252", "text/html; charset=ISO-8859-1", "caf\xE9 \x80",
       "caf\xC3\xA9 \xE2\x82\xAC"},
      {"quoted, upper-case parameter", "text/plain;CHARSET=\"UTF-16LE\"", utf16(u"h\u00e9", false),
       "h\xC3\xA9"},
      {"charset after another parameter", "text/plain; format=flowed; charset=utf-16be",
       utf16(u"h\u00e9", true), "h\xC3\xA9"},
      {"a platform charset", "text/plain; charset=koi8-r", "\xC1\xC2", "\xD0\xB0\xD0\xB1"},
      {"UTF-8 BOM wins over the charset and goes", "text/plain; charset=iso-8859-1",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9",
       "caf\xC3\xA9"},
      {"UTF-16LE BOM wins", "application/json; charset=utf-8",
       "\xFF\xFE" + utf16(u"{\"code\":\"x\"}", false), "{\"code\":\"x\"}"},
      {"UTF-16BE BOM wins", "", "\xFE\xFF" + utf16(u"\u20ac", true), "\xE2\x82\xAC"},
      {"a surrogate pair", "text/plain; charset=utf-16le", utf16(u"\U0001F600", false),
       "\xF0\x9F\x98\x80"},
      {"a lone surrogate", "text/plain; charset=utf-16le",
       utf16(u"a", false) + std::string("\x00\xD8", 2) + utf16(u"b", false),
       "a" + replacement + "b"},
      {"an odd last byte", "text/plain; charset=utf-16be", utf16(u"a", true) + std::string(1, '\0'),
       "a" + replacement},
      {"a stray byte", "",
       "a\xFF"
       "b",
       "a" + replacement + "b"},
      {"an overlong form", "", "\xC0\xAF", replacement + replacement},
      {"an encoded surrogate", "", "\xED\xA0\x80", replacement + replacement + replacement},
      {"a sequence cut short in the middle", "",
       "\xE2\x82"
       "a",
       replacement + "a"},
      {"a sequence cut short at the end", "", "a\xF0\x9F\x98", "a" + replacement},
      {"a bad byte in a platform charset", "text/plain; charset=shift_jis",
       "a\x81\x20"
       "b",
       "a" + replacement + " b"},
      {"a platform alias of UTF-8 keeps no malformed sequence",
       "text/plain; charset=ISO-10646/UTF8/", "a\xF9\x9C\x9C\x9C\x9C",
       "a" + replacement + replacement + replacement + replacement + replacement},
  };
  // Streaming the case name into the failure message identifies which row failed.
  for (const Case& c : cases) EXPECT_EQ(decode_text(c.bytes, c.content_type), c.text) << c.name;
}

}  // namespace
}  // namespace varaza::http
