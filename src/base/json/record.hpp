#pragma once
// Strict reading and compact writing of JSON records.
//
// A record type lists its members once:
//
//   struct ImageEntry {
//     std::string path;
//     std::string fileName;
//     static auto json_fields() {
//       return std::tuple{json::field("path", &ImageEntry::path),
//                         json::field("fileName", &ImageEntry::fileName)};
//     }
//   };
//
// Reading: keys matched exactly; keys not listed are skipped whatever they hold (even
// repeated); a listed key given twice, a missing required key or a value of the wrong
// type makes the record unreadable; std::optional members are none when absent or null;
// a default (field(...).or_default(v)) applies only when the key is missing; integers must
// be JSON integers within the member's range; one bad element spoils a whole list.
// Writing: compact, keys in declared order, every key written, none as null.
//
// Types with their own JSON form (tagged unions) provide
//   static Expected<T, std::string> json_read(const json::Value&);
//   void json_write(std::string& out) const;
#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/string_literal.hpp"
#include "json/value.hpp"

namespace varaza::json {

template <class T>
using Read = Expected<T, std::string>;

template <class Record, class Member>
struct Field {
  std::string_view name;
  Member Record::*member;
  std::optional<Member> fallback;

  Field or_default(Member value) const {
    Field copy = *this;
    copy.fallback = std::move(value);
    return copy;
  }
};

template <class Record, class Member>
Field<Record, Member> field(std::string_view name, Member Record::*member) {
  return {name, member, std::nullopt};
}

template <class T>
concept DeclaredRecord = requires {
  T::json_fields();
};
template <class T>
concept CustomReadable = requires(const Value& v) {
  { T::json_read(v) } -> std::same_as<Read<T>>;
};
template <class T>
concept CustomWritable = requires(const T& t, std::string& out) {
  t.json_write(out);
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

std::string type_error(const Value& got, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// ---- reading -------------------------------------------------------------

template <class T>
Read<T> read(const Value& value);

// Why one declared member could not be read.
struct FieldFailure {
  bool missing;         // a required key is absent
  std::string message;  // the reader's message
};

namespace detail {

template <class T>
std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else
    return "i64";
}

template <std::integral T>
Read<T> read_integer(const Value& v) {
  const bool in_range =
      (v.kind == Value::Kind::integer && std::in_range<T>(v.integer)) ||
      (v.kind == Value::Kind::unsigned_integer && std::in_range<T>(v.unsigned_integer));
  if (in_range) {
    return v.kind == Value::Kind::integer ? static_cast<T>(v.integer)
                                          : static_cast<T>(v.unsigned_integer);
  }
  if (v.kind == Value::Kind::integer || v.kind == Value::Kind::unsigned_integer) {
    return unexpected("invalid value: " + v.describe() + ", expected " +
                      std::string(integer_name<T>()));
  }
  return unexpected(type_error(v, integer_name<T>()));
}

// Reads one declared member of `record` from the members of `object`.
template <class Record, class Member>
std::optional<FieldFailure> read_field(const Value& object, Record& record,
                                       const Field<Record, Member>& f) {
  const Value* found = nullptr;
  for (const auto& [key, member_value] : object.members) {
    if (key != f.name) continue;
    if (found) return FieldFailure{false, duplicate_field(f.name)};
    found = &member_value;
  }
  if (!found) {
    if (f.fallback) {
      record.*f.member = *f.fallback;
      return std::nullopt;
    }
    if constexpr (is_optional<Member>::value) {
      record.*f.member = std::nullopt;
      return std::nullopt;
    }
    return FieldFailure{true, missing_field(f.name)};
  }
  auto parsed = read<Member>(*found);
  if (!parsed) return FieldFailure{false, std::move(parsed).error()};
  record.*f.member = std::move(*parsed);
  return std::nullopt;
}

}  // namespace detail

// Reads the declared members of `T` from the members of `object`, in declared order;
// `on_failure(name, failure)` turns the first failure into the error text.
template <DeclaredRecord T, class OnFailure>
Read<T> read_fields(const Value& object, OnFailure on_failure) {
  T record{};
  std::optional<std::string> error;
  auto step = [&](const auto& f) {
    if (error) return;
    if (auto failure = detail::read_field(object, record, f)) error = on_failure(f.name, *failure);
  };
  std::apply([&](const auto&... fields) { (step(fields), ...); }, T::json_fields());
  if (error) return unexpected(std::move(*error));
  return record;
}

namespace detail {

template <DeclaredRecord T>
Read<T> read_record(const Value& v) {
  if (v.kind != Value::Kind::object) return unexpected(type_error(v, "a record"));
  return read_fields<T>(v, [](std::string_view, const FieldFailure& f) { return f.message; });
}

}  // namespace detail

template <class T>
Read<T> read(const Value& v) {
  if constexpr (CustomReadable<T>) {
    return T::json_read(v);
  } else if constexpr (DeclaredRecord<T>) {
    return detail::read_record<T>(v);
  } else if constexpr (is_optional<T>::value) {
    if (v.is_null()) return T{};
    return read<typename T::value_type>(v).transform(
        [](typename T::value_type inner) { return T{std::move(inner)}; });
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.kind != Value::Kind::boolean) return unexpected(type_error(v, "a boolean"));
    return v.boolean;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind != Value::Kind::string) return unexpected(type_error(v, "a string"));
    return v.string;
  } else if constexpr (std::is_integral_v<T>) {
    return detail::read_integer<T>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    switch (v.kind) {
      case Value::Kind::floating: return static_cast<T>(v.floating);
      case Value::Kind::integer: return static_cast<T>(v.integer);
      case Value::Kind::unsigned_integer: return static_cast<T>(v.unsigned_integer);
      default: return unexpected(type_error(v, std::is_same_v<T, float> ? "f32" : "f64"));
    }
  } else {
    // std::vector<E>
    using Element = typename T::value_type;
    if (v.kind != Value::Kind::array) return unexpected(type_error(v, "a sequence"));
    T list;
    list.reserve(v.items.size());
    for (const Value& item : v.items) {
      auto element = read<Element>(item);
      if (!element) return unexpected(std::move(element).error());
      list.push_back(std::move(*element));
    }
    return list;
  }
}

// ---- shapes ----------------------------------------------------------------

template <class T>
const Shape& shape_of();

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class E, class A>
struct is_vector<std::vector<E, A>> : std::true_type {};

template <class T>
Shape make_shape() {
  if constexpr (CustomReadable<T>) {
    return Shape{};  // its own reader may look at anything
  } else if constexpr (DeclaredRecord<T>) {
    Shape shape{.kind = Shape::Kind::record};
    std::apply(
        [&](const auto&... fields) {
          (shape.members.emplace_back(
               fields.name,
               &shape_of<std::remove_cvref_t<decltype(std::declval<T>().*fields.member)>>()),
           ...);
        },
        T::json_fields());
    return shape;
  } else if constexpr (is_optional<T>::value) {
    return shape_of<typename T::value_type>();
  } else if constexpr (is_vector<T>::value) {
    return Shape{.kind = Shape::Kind::list, .element = &shape_of<typename T::value_type>()};
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                       std::is_arithmetic_v<T>) {
    return Shape{.kind = Shape::Kind::scalar};
  } else {
    return Shape{};
  }
}

}  // namespace detail

// What read<T> looks at: the members T lists, at every level.
template <class T>
const Shape& shape_of() {
  static const Shape shape = detail::make_shape<T>();
  return shape;
}

// Parses `text` (exactly one JSON value) and reads it as T; members T does not list are
// skipped as they are parsed, never built.
template <class T>
Read<T> read_text(std::string_view text) {
  return parse(text, shape_of<T>()).and_then([](const Value& tree) { return read<T>(tree); });
}

// ---- writing -------------------------------------------------------------

void append_number(std::string& out, double number);

template <class T>
void write(std::string& out, const T& value);

// Writes a declared record's members without the braces, each preceded by a comma
// unless `first`.
template <DeclaredRecord T>
void write_members(std::string& out, const T& value, bool first) {
  std::apply(
      [&](const auto&... fields) {
        ((out += first ? "" : ",", first = false, append_json_string(out, fields.name), out += ':',
          write(out, value.*fields.member)),
         ...);
      },
      T::json_fields());
}

// A record of a tagged union: {"<tag_key>":"<tag>", then the record's members}.
template <DeclaredRecord T>
void write_tagged(std::string& out, std::string_view tag_key, std::string_view tag,
                  const T& value) {
  out += '{';
  append_json_string(out, tag_key);
  out += ':';
  append_json_string(out, tag);
  write_members(out, value, false);
  out += '}';
}

// A union of records, each naming its own case in `static constexpr std::string_view
// status`; written as {"status":"<case>", then the case's members}.
template <class Case>
concept StatusRecord = DeclaredRecord<Case> && requires {
  { Case::status } -> std::convertible_to<std::string_view>;
};

template <StatusRecord... Cases>
struct StatusTagged {
  std::variant<Cases...> record;

  template <class Case>
  requires(std::same_as<Case, Cases> || ...) StatusTagged(Case value) : record(std::move(value)) {}

  void json_write(std::string& out) const {
    std::visit([&](const auto& value) { write_tagged(out, "status", value.status, value); },
               record);
  }
};

template <class T>
void write(std::string& out, const T& value) {
  if constexpr (CustomWritable<T>) {
    value.json_write(out);
  } else if constexpr (DeclaredRecord<T>) {
    out += '{';
    write_members(out, value, true);
    out += '}';
  } else if constexpr (is_optional<T>::value) {
    if (value)
      write(out, *value);
    else
      out += "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    append_json_string(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_number(out, static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out += "null";
  } else {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      write(out, element);
    }
    out += ']';
  }
}

template <class T>
std::string to_text(const T& value) {
  std::string out;
  write(out, value);
  return out;
}

}  // namespace varaza::json
