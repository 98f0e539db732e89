#pragma once
#include <string>
#include <string_view>

namespace varaza::json {

// Writes `text` as a JSON string literal; invalid UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

}  // namespace varaza::json
