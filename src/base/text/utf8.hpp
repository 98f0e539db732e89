#pragma once
// UTF-8 as the operating system and the page hand it to us: possibly invalid bytes.
#include <string>
#include <string_view>

namespace varaza {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF; a NUL byte is a character like any other).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every invalid UTF-8 sequence (each maximal ill-formed subpart) replaced by
// U+FFFD; valid text is returned byte for byte.
std::string lossy_utf8(std::string_view bytes);

// The Unicode scalar values of `bytes`, an invalid sequence giving one U+FFFD.
std::u32string code_points(std::string_view bytes);

}  // namespace varaza
