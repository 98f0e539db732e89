#pragma once
// Trimming the extensions the user types, on UTF-8 text.
#include <string_view>

namespace varaza::selection {

// `text` without the characters of the White_Space property at either end. Valid UTF-8 only.
std::string_view trim_white_space(std::string_view text);

}  // namespace varaza::selection
