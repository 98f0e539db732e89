#include "text/utf8.hpp"

#include <cstdint>

namespace varaza {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t value;      // kReplacement for an ill-formed sequence
  std::size_t length;  // bytes consumed: the whole character, or the ill-formed subpart
  bool valid;
};

// Decodes the character at the start of `s` (not empty). The allowed range of the second
// byte depends on the first, which rules out overlong forms, surrogates and values above
// U+10FFFF; a sequence that breaks off consumes only the bytes that were still valid.
Decoded decode_one(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size() || byte(i) < low || byte(i) > high) return {kReplacement, i, false};
    value = (value << 6) | (byte(i) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {value, length, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    Decoded d = decode_one(bytes);
    if (!d.valid) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    Decoded d = decode_one(bytes);
    if (d.valid)
      text.append(bytes.substr(0, d.length));
    else
      text += "\xEF\xBF\xBD";
    bytes.remove_prefix(d.length);
  }
  return text;
}

std::u32string code_points(std::string_view bytes) {
  std::u32string points;
  while (!bytes.empty()) {
    Decoded d = decode_one(bytes);
    points += d.value;
    bytes.remove_prefix(d.length);
  }
  return points;
}

}  // namespace varaza
