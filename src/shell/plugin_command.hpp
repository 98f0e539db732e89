#pragma once
// Reading a plug-in command's arguments with the same rules and texts as the
// application's commands.
#include <utility>

#include "commands/command.hpp"

namespace varaza::shell {

// Calls body(args, reply) with the arguments read, or refuses the call with the shell's
// argument-error text.
template <json::DeclaredRecord Args, class Body>
void with_arguments(CommandCall& call, Body body) {
  auto args = read_arguments<Args>(call.name, call.args_json);
  if (!args) {
    call.reply.reject_text(args.error());
    return;
  }
  body(std::move(*args), call.reply);
}

}  // namespace varaza::shell
