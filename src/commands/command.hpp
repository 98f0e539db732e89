#pragma once
// How a command is declared and run: an argument record read strictly in its declared
// order, a body returning Result<T>, and the answer written as compact JSON.
#include <string>
#include <string_view>
#include <type_traits>

#include "error/app_error.hpp"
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
};

// The shell's texts.
std::string command_not_found_text(std::string_view command);
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);

// Reads the argument record `Args` from the call's JSON object, member by member in
// declared order; the first unreadable one gives the shell's argument-error text.
template <json::DeclaredRecord Args>
Expected<Args, std::string> read_arguments(std::string_view command, std::string_view args_json) {
  auto tree = json::parse(args_json, json::shape_of<Args>());
  json::Value object;  // anything but an object has no keys at all
  if (tree && tree->kind == json::Value::Kind::object) object = std::move(*tree);
  return json::detail::read_fields<Args>(
      object, [&](std::string_view key, const json::detail::FieldFailure& failure) {
        return failure.missing ? missing_argument_text(command, key)
                               : invalid_argument_text(command, key, failure.message);
      });
}

template <class T>
void answer(runtime::Reply& reply, Result<T> result) {
  if (!result) {
    reply.reject(to_command_error(std::move(result).error()).dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else if constexpr (std::is_void_v<T>) {
    reply.resolve("null");
  } else {
    reply.resolve(json::to_text(*result));
  }
}

// The runner for a command whose body is `Body(Args)` or `Body(Args, const AppHandle&)`.
template <class Args, auto Body>
void run_command(CommandCall& call) {
  auto args = read_arguments<Args>(call.name, call.args_json);
  if (!args) {
    call.reply.reject_text(args.error());
    return;
  }
  if constexpr (std::is_invocable_v<decltype(Body), Args, const runtime::AppHandle&>) {
    answer(call.reply, Body(std::move(*args), call.app));
  } else {
    answer(call.reply, Body(std::move(*args)));
  }
}

}  // namespace varaza
