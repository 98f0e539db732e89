/*
 * Wraps the text in a nlohmann string and appends its compact dump, leaving non-ASCII characters
 * unescaped.
 */
#include "json/string_literal.hpp"

#include <nlohmann/json.hpp>

namespace varaza::json {

void append_json_string(std::string& out, std::string_view text) {
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace varaza::json
