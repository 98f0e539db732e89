#pragma once
#include <span>

#include "commands/command.hpp"

namespace varaza {

// The application's commands.
std::span<const CommandEntry> command_table();

// The whole contract with the page: {"commands": {name: {args, answer}} in table order,
// "events": {name: record}, "errors": {code: [its text fields]} in declared order}.
json::Description describe_contract();

// Handles `call` if its name is in the table (byte for byte): an immediate command runs
// here, before returning; a task command is moved into a task of its own. Returns false,
// touching nothing, for any other name.
bool dispatch_command(CommandCall& call);
bool dispatch_with(std::span<const CommandEntry> table, CommandCall& call);

// What the shell does with every call: dispatch, or reject with the not-found text.
void handle_command_call(CommandCall call);

}  // namespace varaza
