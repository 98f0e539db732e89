#pragma once
// How a command is declared and run: an argument record read strictly in its declared
// order, a body returning Result<T>, and the answer written as compact JSON.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error/app_error.hpp"
#include "json/describe.hpp"
#include "json/record.hpp"
#include "runtime/events.hpp"
#include "runtime/reply.hpp"

namespace varaza {

struct CommandCall {
  std::string name;
  std::string args_json;  // one JSON object of camelCase arguments
  runtime::Reply reply;
  runtime::AppHandle app;
};

enum class CommandMode { immediate, task };

struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  void (*run)(CommandCall&);
  // {"args": {field: kind, ...}, "answer": kind}: what the page must send and may expect.
  json::Description (*contract)() = nullptr;
};

// The shell's texts.
std::string command_not_found_text(std::string_view command);
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);
// For an argument text that is not one JSON object, which has no key to name.
std::string unreadable_arguments_text(std::string_view command, std::string_view reason);

// Reads the argument record `Args` from the call's JSON object, member by member in
// declared order; a text that is not one JSON object, or the first unreadable member,
// gives the shell's argument-error text.
template <json::DeclaredRecord Args>
Expected<Args, std::string> read_arguments(std::string_view command, std::string_view args_json) {
  auto tree = json::parse(args_json, json::shape_of<Args>());
  if (!tree) return unexpected(unreadable_arguments_text(command, tree.error()));
  if (tree->kind != json::Value::Kind::object) {
    return unexpected(unreadable_arguments_text(command, json::type_error(*tree, "a JSON object")));
  }
  return json::read_fields<Args>(
      *tree, [&](std::string_view key, const json::FieldFailure& failure) {
        return failure.missing ? missing_argument_text(command, key)
                               : invalid_argument_text(command, key, failure.message);
      });
}

template <class T>
void answer(runtime::Reply& reply, Result<T> result) {
  if (!result) {
    reply.reject(to_command_error(std::move(result).error())
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if constexpr (std::is_void_v<T>) {
    reply.resolve("null");
  } else {
    reply.resolve(json::to_text(*result));
  }
}

template <class Args, class Answer>
json::Description describe_command() {
  return {{"args", json::fields_of<Args>()}, {"answer", json::kind_of<Answer>()}};
}

namespace detail {

template <class R>
struct result_value;
template <class T>
struct result_value<Result<T>> {
  using type = T;
};

// Calls `Body(Args)` or `Body(Args, const AppHandle&)`, whichever the body takes: the one
// place that tells them apart, for the runner and for AnswerOf alike.
template <class Args, auto Body>
auto call_body(Args args, const runtime::AppHandle& app) {
  if constexpr (std::is_invocable_v<decltype(Body), Args, const runtime::AppHandle&>) {
    return Body(std::move(args), app);
  } else {
    return Body(std::move(args));
  }
}

}  // namespace detail

// What the command whose body is `Body` answers on success.
template <class Args, auto Body>
using AnswerOf = typename detail::result_value<decltype(detail::call_body<Args, Body>(
    std::declval<Args>(), std::declval<const runtime::AppHandle&>()))>::type;

// The runner for a command whose body is `Body(Args)` or `Body(Args, const AppHandle&)`.
template <class Args, auto Body>
void run_command(CommandCall& call) {
  auto args = read_arguments<Args>(call.name, call.args_json);
  if (!args) {
    call.reply.reject_text(args.error());
    return;
  }
  answer(call.reply, detail::call_body<Args, Body>(std::move(*args), call.app));
}

}  // namespace varaza
