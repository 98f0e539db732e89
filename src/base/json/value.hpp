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
  struct Member;
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<Value> items;     // array
  std::vector<Member> members;  // object, repeats kept

  bool is_null() const { return kind == Kind::null; }
  // Short description used in reader messages ("string \"x\"", "integer 3", "map", ...).
  std::string describe() const;
};

// Declared once Value is complete: a pair holding Value inside Value's own vector is not
// something every standard library accepts.
struct Value::Member {
  std::string key;
  Value value;
};

// Which parts of a document a reader looks at; the rest is skipped as it is parsed and
// never built, so a large member that no record lists costs no memory.
struct Shape {
  enum class Kind {
    whole,   // everything kept
    scalar,  // a container in its place is kept empty: its kind is all a reader needs
    record,  // only the listed members kept, each time it is given
    list,    // every element kept in the element's shape
  };
  Kind kind = Kind::whole;
  std::vector<std::pair<std::string_view, const Shape*>> members;  // record
  const Shape* element = nullptr;                                  // list

  static const Shape& whole_value();
};

// Parses exactly one JSON value with only space, tab, LF or CR around it, keeping what
// `shape` looks at. The whole document is still checked, and nesting is limited
// everywhere, skipped members included. The error is the parser's message.
Expected<Value, std::string> parse(std::string_view text,
                                   const Shape& shape = Shape::whole_value());

}  // namespace varaza::json
