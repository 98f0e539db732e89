/*
 * Trims Unicode White_Space from both ends by walking code points with ICU's UTF-8 macros,
 * returning a view into the caller's buffer.
 */
#include "text/white_space.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace varaza {

std::string_view trim_white_space(std::string_view text) {
  // ICU offsets are int32_t, so longer text is returned untrimmed.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return text;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t begin = 0;
  std::int32_t end = static_cast<std::int32_t>(text.size());
  while (begin < end) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, end, c);
    // U8_NEXT gives a negative c for an ill-formed sequence, which stops trimming just like a
    // non-space.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  while (end > begin) {
    std::int32_t last = end;
    UChar32 c;
    U8_PREV(bytes, begin, last, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = last;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace varaza
