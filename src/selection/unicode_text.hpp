#pragma once
// The few Unicode operations the extension rules need, on UTF-8 text.
#include <string_view>

namespace varaza::selection {

bool is_valid_utf8(std::string_view text);

// `text` without the characters of the White_Space property at either end. Valid UTF-8 only.
std::string_view trim_white_space(std::string_view text);

}  // namespace varaza::selection
