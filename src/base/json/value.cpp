#include "json/value.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace varaza::json {
namespace {

// Far deeper than any record of ours; a tree much deeper would exhaust the stack when
// it is taken apart again, so a hostile answer could crash the process.
constexpr std::size_t kMaxDepth = 128;

// SAX handler building a Value tree; nlohmann's own DOM would merge repeated keys.
class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return put(Value{}); }
  bool boolean(bool v) { return put(Value{.kind = Value::Kind::boolean, .boolean = v}); }
  bool number_integer(number_integer_t v) {
    return put(Value{.kind = Value::Kind::integer, .integer = v});
  }
  bool number_unsigned(number_unsigned_t v) {
    return put(Value{.kind = Value::Kind::unsigned_integer, .unsigned_integer = v});
  }
  bool number_float(number_float_t v, const string_t&) {
    return put(Value{.kind = Value::Kind::floating, .floating = v});
  }
  bool string(string_t& v) { return put(Value{.kind = Value::Kind::string, .string = std::move(v)}); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Value::Kind::object); }
  bool key(string_t& k) {
    pending_keys_.push_back(std::move(k));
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
  bool open(Value::Kind kind) {
    if (stack_.size() == kMaxDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    stack_.push_back(Value{.kind = kind});
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(done));
  }
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().kind == Value::Kind::array) {
      stack_.back().items.push_back(std::move(v));
    } else {
      stack_.back().members.emplace_back(std::move(pending_keys_.back()), std::move(v));
      pending_keys_.pop_back();
    }
    return true;
  }

  Value root_;
  std::vector<Value> stack_;
  std::vector<std::string> pending_keys_;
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
    case Kind::string: return "string " + nlohmann::json(string).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  return "value";
}

Expected<Value, std::string> parse(std::string_view text) {
  // nlohmann skips a UTF-8 byte-order mark; a strict answer has none.
  if (text.starts_with("\xEF\xBB\xBF")) return unexpected(std::string("expected value at line 1 column 1"));
  TreeBuilder builder;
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
