#pragma once
// A parsed JSON document that keeps what a strict reader needs and nlohmann's DOM
// loses: repeated keys (in document order) and whether a number was written as an
// integer or with a fraction/exponent.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/expected.hpp"

namespace varaza::json {

struct Value {
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<Value> items;                             // array
  std::vector<std::pair<std::string, Value>> members;   // object, repeats kept

  bool is_null() const { return kind == Kind::null; }
  // Short description used in reader messages ("string \"x\"", "integer 3", "map", ...).
  std::string describe() const;
};

// Parses exactly one JSON value with only space, tab, LF or CR around it. The error is
// the parser's message.
Expected<Value, std::string> parse(std::string_view text);

}  // namespace varaza::json
