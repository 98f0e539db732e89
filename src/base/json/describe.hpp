#pragma once
// The JSON kind of a record type, read from the same json_fields tables that read and write
// it, so that the page's copy of the records can be checked against them:
//   "string", "boolean", "u32" and the other integer names, "f32", "f64", "null";
//   {"optional": kind} (absent or null), {"list": kind}, {"record": {field: kind, ...}};
//   {"union": tag, "cases": {case: {field: kind, ...}, ...}} for a tagged union.
// A type with its own JSON form describes itself with `static Description json_kind()`.
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/record.hpp"

namespace varaza::json {

// Members keep the order they were described in.
using Description = nlohmann::ordered_json;

template <class T>
concept SelfDescribed = requires {
  { T::json_kind() } -> std::same_as<Description>;
};

template <class T>
Description kind_of();

// {field: kind, ...} in declared order.
template <DeclaredRecord T>
Description fields_of() {
  Description fields = Description::object();
  std::apply(
      [&](const auto&... f) {
        ((fields[std::string(f.name)] =
              kind_of<std::remove_cvref_t<decltype(std::declval<T>().*f.member)>>()),
         ...);
      },
      T::json_fields());
  return fields;
}

// A union of records told apart by their member `tag`: `names` holds each case's tag, in the
// order of `Cases`.
template <class... Cases>
Description union_of(std::string_view tag, std::initializer_list<std::string_view> names) {
  Description cases = Description::object();
  auto name = names.begin();
  ((cases[std::string(*name++)] = fields_of<Cases>()), ...);
  return {{"union", std::string(tag)}, {"cases", std::move(cases)}};
}

namespace detail {

template <class T>
struct is_status_tagged : std::false_type {};
template <class... Cases>
struct is_status_tagged<StatusTagged<Cases...>> : std::true_type {
  static Description describe() { return union_of<Cases...>("status", {Cases::status...}); }
};

}  // namespace detail

template <class T>
Description kind_of() {
  if constexpr (SelfDescribed<T>) {
    return T::json_kind();
  } else if constexpr (detail::is_status_tagged<T>::value) {
    return detail::is_status_tagged<T>::describe();
  } else if constexpr (DeclaredRecord<T>) {
    return {{"record", fields_of<T>()}};
  } else if constexpr (is_optional<T>::value) {
    return {{"optional", kind_of<typename T::value_type>()}};
  } else if constexpr (detail::is_vector<T>::value) {
    return {{"list", kind_of<typename T::value_type>()}};
  } else if constexpr (std::is_void_v<T>) {
    return "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_integral_v<T>) {
    return std::string(detail::integer_name<T>());
  } else {
    static_assert(std::is_floating_point_v<T>, "a type without a JSON kind");
    return std::is_same_v<T, float> ? "f32" : "f64";
  }
}

}  // namespace varaza::json
