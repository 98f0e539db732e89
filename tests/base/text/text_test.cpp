// UTF-8 checking, repair and decoding, and lower-casing.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "text/lower_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace varaza {
namespace {

struct LossyCase {
  std::string bytes;
  std::string text;
};

const LossyCase kLossyCases[] = {
    {"IMG_0001.jpg", "IMG_0001.jpg"},
    {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},    // valid é kept
    {"caf\xE9.jpg", "caf\xEF\xBF\xBD.jpg"},    // Latin-1 é
    {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},  // a 4-byte character
    {"\xF0\x9F\x93", "\xEF\xBF\xBD"},          // cut short: one replacement
    {"\xE2\x82"
     "A",
     "\xEF\xBF\xBD"
     "A"},                                                     // cut short before a valid byte
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two bad bytes
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
    {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a real U+FFFD stays
    {"", ""},
};

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpartOnce) {
  for (const auto& c : kLossyCases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << c.bytes;
}

TEST(IsValidUtf8, HoldsForExactlyTheTextsThatNeedNoReplacement) {
  for (const auto& c : kLossyCases) EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.bytes;
  EXPECT_TRUE(is_valid_utf8(std::string("a\0b", 3)));
}

TEST(CodePoints, DecodesScalarValuesAndReplacesInvalidBytes) {
  EXPECT_EQ(code_points("To \xC3\xA9\xF0\x9F\x93\xB7"),
            (std::u32string{U'T', U'o', U' ', 0xE9, 0x1F4F7}));
  EXPECT_EQ(code_points("a\xFF"
                        "b"),
            (std::u32string{U'a', 0xFFFD, U'b'}));
}

struct LowerCase {
  std::string text;
  std::string lowered;
};

const LowerCase kUnicodeCases[] = {
    {"TIF", "tif"},
    {"\u00C9T\u00C9", "\u00E9t\u00E9"},
    {"T\u0130F", "ti\u0307f"},  // dotted capital I keeps its dot as a combining mark
    {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},  // a sigma that ends a word is final
    {"\u0391\u03A3.", "\u03B1\u03C2."},
    {"\u03A3", "\u03C3"},  // alone it ends no word
    {"\u212A", "k"},       // KELVIN SIGN
    {std::string("A\0B", 3), std::string("a\0b", 3)},
    {"", ""},
};

TEST(LowerCase, IsFullUnicodeLowerCasing) {
  for (const auto& c : kUnicodeCases) EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

// Puts the process under `name` the way the window does at start (the environment, then
// setlocale from it), and back afterwards.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) : saved_locale_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* value = std::getenv("LC_ALL")) saved_env_ = value;
    ::setenv("LC_ALL", name, 1);
    applied_ = std::setlocale(LC_ALL, "") != nullptr;
  }
  ~ProcessLocale() {
    if (saved_env_)
      ::setenv("LC_ALL", saved_env_->c_str(), 1);
    else
      ::unsetenv("LC_ALL");
    std::setlocale(LC_ALL, saved_locale_.c_str());
  }
  bool applied() const { return applied_; }

 private:
  std::string saved_locale_;
  std::optional<std::string> saved_env_;
  bool applied_ = false;
};

TEST(LowerCase, IgnoresATurkishProcessLocale) {
  ProcessLocale turkish("tr_TR.UTF-8");
  if (!turkish.applied()) {
    GTEST_SKIP()
        << "no tr_TR.UTF-8 locale on this machine (localedef -i tr_TR -f UTF-8 tr_TR.UTF-8)";
  }
  for (const auto& c : kUnicodeCases) EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

TEST(TrimWhiteSpace, DropsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string typed;
    std::string trimmed;
  };
  const Case cases[] = {
      {" \t xmp\n", "xmp"},
      {"\u00A0xmp\u3000", "xmp"},              // no-break and ideographic spaces
      {"\u2028\u2009raw\u202F\u205F", "raw"},  // line separator, thin and narrow spaces
      {"a b", "a b"},                          // inner white space stays
      {"\u200Bxmp", "\u200Bxmp"},              // a zero-width space is not white space
      {" \t ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.typed), c.trimmed) << c.typed;
}

}  // namespace
}  // namespace varaza
