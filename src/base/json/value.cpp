#include "json/value.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace varaza::json {
namespace {

// Far deeper than any record of ours; a tree much deeper would exhaust the stack when
// it is taken apart again, so a hostile answer could crash the process.
constexpr std::size_t kMaxDepth = 128;

// SAX handler building a Value tree of what the shape looks at; nlohmann's own DOM would
// merge repeated keys and build everything.
class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit TreeBuilder(const Shape& shape) : root_shape_(&shape) {}

  bool null() { return keep(Value{}); }
  bool boolean(bool v) { return keep(Value{.kind = Value::Kind::boolean, .boolean = v}); }
  bool number_integer(number_integer_t v) {
    return keep(Value{.kind = Value::Kind::integer, .integer = v});
  }
  bool number_unsigned(number_unsigned_t v) {
    return keep(Value{.kind = Value::Kind::unsigned_integer, .unsigned_integer = v});
  }
  bool number_float(number_float_t v, const string_t&) {
    return keep(Value{.kind = Value::Kind::floating, .floating = v});
  }
  bool string(string_t& v) {
    return keep(Value{.kind = Value::Kind::string, .string = std::move(v)});
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Value::Kind::object); }
  bool key(string_t& k) {
    if (skipped_depth_ > 0) return true;
    const Frame& object = stack_.back();
    member_shape_ = member_of(*object.shape, k);
    if (member_shape_) pending_keys_.push_back(std::move(k));
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::Kind::array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Value value;
    const Shape* shape;  // of the container itself
  };

  static const Shape* member_of(const Shape& shape, std::string_view key) {
    if (shape.kind == Shape::Kind::whole) return &shape;
    if (shape.kind != Shape::Kind::record) return nullptr;
    for (const auto& [name, member] : shape.members) {
      if (name == key) return member;
    }
    return nullptr;
  }

  static const Shape* element_of(const Shape& shape) {
    if (shape.kind == Shape::Kind::whole) return &shape;
    return shape.kind == Shape::Kind::list ? shape.element : nullptr;
  }

  // The shape of the value about to arrive, or none when nothing looks at it.
  const Shape* next_shape() const {
    if (stack_.empty()) return root_shape_;
    const Frame& parent = stack_.back();
    return parent.value.kind == Value::Kind::array ? element_of(*parent.shape) : member_shape_;
  }

  bool open(Value::Kind kind) {
    if (depth_ == kMaxDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    ++depth_;
    if (skipped_depth_ > 0) {
      ++skipped_depth_;
    } else if (const Shape* shape = next_shape()) {
      stack_.push_back(Frame{Value{.kind = kind}, shape});
    } else {
      skipped_depth_ = 1;
    }
    return true;
  }
  bool close() {
    --depth_;
    if (skipped_depth_ > 0) {
      --skipped_depth_;
      return true;
    }
    Value done = std::move(stack_.back().value);
    stack_.pop_back();
    return attach(std::move(done));
  }
  // A scalar, kept when something looks at it.
  bool keep(Value v) {
    if (skipped_depth_ > 0 || !next_shape()) return true;
    return attach(std::move(v));
  }
  // A kept value into its container (a closed container was judged when it opened).
  bool attach(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().value.kind == Value::Kind::array) {
      stack_.back().value.items.push_back(std::move(v));
    } else {
      stack_.back().value.members.push_back({std::move(pending_keys_.back()), std::move(v)});
      pending_keys_.pop_back();
    }
    return true;
  }

  const Shape* root_shape_;
  Value root_;
  std::vector<Frame> stack_;
  std::vector<std::string> pending_keys_;
  const Shape* member_shape_ = nullptr;  // of the value after the last key
  std::size_t depth_ = 0;                // open containers, skipped ones included
  std::size_t skipped_depth_ = 0;        // open containers inside a skipped value
  std::string error_;
};

}  // namespace

std::string Value::describe() const {
  switch (kind) {
    case Kind::null: return "null";
    case Kind::boolean: return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::integer: return "integer `" + std::to_string(integer) + "`";
    case Kind::unsigned_integer: return "integer `" + std::to_string(unsigned_integer) + "`";
    case Kind::floating: {
      char buffer[32];
      auto end = std::to_chars(buffer, buffer + sizeof buffer, floating).ptr;
      return "floating point `" + std::string(buffer, end) + "`";
    }
    case Kind::string:
      return "string " +
             nlohmann::json(string).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  return "value";
}

const Shape& Shape::whole_value() {
  static const Shape whole;
  return whole;
}

Expected<Value, std::string> parse(std::string_view text, const Shape& shape) {
  // nlohmann skips a UTF-8 byte-order mark; a strict answer has none.
  if (text.starts_with("\xEF\xBB\xBF"))
    return unexpected(std::string("expected value at line 1 column 1"));
  TreeBuilder builder(shape);
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::json::input_format_t::json, true);
  if (!ok) {
    std::string message = builder.error();
    if (message.empty()) message = "invalid JSON";
    return unexpected(std::move(message));
  }
  return builder.take();
}

}  // namespace varaza::json
