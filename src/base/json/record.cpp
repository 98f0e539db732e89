/*
 * Message builders for the record reader's failures, and the writer's number formatting for
 * floating-point values.
 */
#include "json/record.hpp"

#include <cmath>

namespace varaza::json {

std::string type_error(const Value& got, std::string_view expected) {
  return "invalid type: " + got.describe() + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

void append_number(std::string& out, double number) {
  // NaN and the infinities have no JSON form, so they are written as null.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  // The shortest form of 3.0 is "3", which becomes "3.0"; 1e20 prints as "1e+20" and is kept as it
  // is.
  out += text;
  // Keep a float recognisable as one when it happens to be whole.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace varaza::json
