/*
 * Holds either a success value or an error in one variant, with index 0 for the value and 1 for
 * the error. Unexpected tags an error, so a constructor call given one picks the error side, while
 * any other argument converts to T. unexpected() stores the decayed type, so a string literal
 * gives Unexpected<const char*>, which the templated constructor then turns into E. The chaining
 * members take only rvalues and move the value or error out, so the object is spent after a call.
 * Expected<void, E> keeps just an optional error, and an empty optional means success.
 */
#pragma once
// A small stand-in for C++23 std::expected (g++ 12 has none in C++20): a value or an error,
// never both, with its and_then, transform and transform_error on rvalues.
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace varaza {

template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  // Implicit, so a body can simply return a T where an Expected is expected.
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class G>
  Expected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // std::get throws std::bad_variant_access when the error is held, so check has_value() first.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Throws std::bad_variant_access when a value is held.
  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  // f(value) gives the next Expected<U, E>; an error passes on untouched.
  template <class F>
  auto and_then(F&& f) && {
    using Next = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    // The error is moved into a fresh Next, so f must return an Expected whose error type can be
    // built from E.
    if (!has_value()) return Next(Unexpected<E>{std::move(*this).error()});
    return std::invoke(std::forward<F>(f), std::move(*this).value());
  }
  // f(value) gives the next value; an error passes on untouched.
  template <class F>
  auto transform(F&& f) && {
    using U = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    if (!has_value()) return Expected<U, E>(Unexpected<E>{std::move(*this).error()});
    // A void-returning f gives Expected<void, E> in its success state through the default
    // constructor.
    if constexpr (std::is_void_v<U>) {
      std::invoke(std::forward<F>(f), std::move(*this).value());
      return Expected<U, E>();
    } else {
      return Expected<U, E>(std::invoke(std::forward<F>(f), std::move(*this).value()));
    }
  }
  // f(error) gives the error of the result; a value passes on untouched.
  template <class F>
  auto transform_error(F&& f) && {
    using G = std::remove_cvref_t<std::invoke_result_t<F, E&&>>;
    // The value is moved across unchanged; only the error type changes from E to G.
    if (has_value()) return Expected<T, G>(std::move(*this).value());
    return Expected<T, G>(Unexpected<G>{std::invoke(std::forward<F>(f), std::move(*this).error())});
  }

 private:
  std::variant<T, E> state_;
};

// Expected<void, E>: success carries nothing.
template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  template <class G>
  Expected(Unexpected<G> error) : error_(std::move(error.error)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  // Precondition: has_value() is false, since the optional is dereferenced without a check.
  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

  template <class F>
  auto and_then(F&& f) && {
    using Next = std::remove_cvref_t<std::invoke_result_t<F>>;
    // Here f takes no argument, because success carries nothing.
    if (!has_value()) return Next(Unexpected<E>{std::move(*this).error()});
    return std::invoke(std::forward<F>(f));
  }
  template <class F>
  auto transform(F&& f) && {
    using U = std::remove_cvref_t<std::invoke_result_t<F>>;
    if (!has_value()) return Expected<U, E>(Unexpected<E>{std::move(*this).error()});
    if constexpr (std::is_void_v<U>) {
      std::invoke(std::forward<F>(f));
      return Expected<U, E>();
    } else {
      return Expected<U, E>(std::invoke(std::forward<F>(f)));
    }
  }
  template <class F>
  auto transform_error(F&& f) && {
    using G = std::remove_cvref_t<std::invoke_result_t<F, E&&>>;
    if (has_value()) return Expected<void, G>();
    return Expected<void, G>(
        Unexpected<G>{std::invoke(std::forward<F>(f), std::move(*this).error())});
  }

 private:
  // Default construction leaves this empty, which is the success state.
  std::optional<E> error_;
};

}  // namespace varaza
