/*
 * UTF-8 text helpers built on GLib: validation, trimming of Unicode white space from both ends,
 * and lower-casing that keeps embedded NULs.
 */
#include "selection/unicode_text.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace varaza::selection {
namespace {

bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  return g_utf8_validate_len(text.data(), text.size(), nullptr);
}

std::string_view trim_white_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    // A null from g_utf8_find_prev_char means no character start lies before end, so trimming
    // stops.
    if (!last || !is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  // The result points into the caller's text.
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string lower_case(std::string_view text) {
  // GLib stops at a NUL, which a JSON text may hold: lower-case piece by piece.
  std::string lowered;
  for (std::size_t start = 0;;) {
    // With no NUL left, find returns npos and min clamps it to the end.
    std::size_t end = std::min(text.find('\0', start), text.size());
    std::string_view piece = text.substr(start, end - start);
    std::unique_ptr<gchar, decltype(&g_free)> down(
        g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())), &g_free);
    lowered += down.get();
    if (end == text.size()) return lowered;
    // Each NUL is copied through: "Ab\0C" becomes "ab", a NUL, then "c".
    lowered += '\0';
    start = end + 1;
  }
}

}  // namespace varaza::selection
