#pragma once
// Lower-casing for comparing extensions, the same whatever locale the process runs under.
#include <string>
#include <string_view>

namespace varaza {

// Full Unicode lower-casing by the root rules (U+0130 to "i" + U+0307, a word-final sigma
// to "ς"), never the Turkish or any other locale's. NUL bytes are kept. Valid UTF-8 only.
std::string lower_case(std::string_view text);

}  // namespace varaza
