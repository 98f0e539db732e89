#pragma once
// Trimming what the user types.
#include <string_view>

namespace varaza {

// `text` without the characters of Unicode's White_Space property at either end. Valid
// UTF-8 only: trimming stops at the first ill-formed sequence.
std::string_view trim_white_space(std::string_view text);

}  // namespace varaza
