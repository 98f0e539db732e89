#include "commands/dispatcher.hpp"

#include "runtime/runtime.hpp"

namespace varaza {
namespace {

// A fault (as opposed to an AppError) still answers the call.
void run_guarded(const CommandEntry& entry, CommandCall& call) {
  try {
    entry.run(call);
  } catch (...) {
    call.reply.reject_text("command " + std::string(entry.name) +
                           " failed: " + runtime::describe_exception(std::current_exception()));
  }
}

}  // namespace

std::string command_not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return invalid_argument_text(
      command, key,
      "command " + std::string(command) + " missing required key " + std::string(key));
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string unreadable_arguments_text(std::string_view command, std::string_view reason) {
  return "invalid args for command `" + std::string(command) + "`: " + std::string(reason);
}

bool dispatch_with(std::span<const CommandEntry> table, CommandCall& call) {
  for (const CommandEntry& entry : table) {
    if (entry.name != call.name) continue;
    if (entry.mode == CommandMode::immediate) {
      run_guarded(entry, call);
    } else {
      // The whole call moves into the task; nothing here waits for it. Should no thread be
      // had, the call dies with the task's closure, and its Reply rejects it.
      runtime::spawn_task(
          [&entry, moved = std::move(call)]() mutable { run_guarded(entry, moved); });
    }
    return true;
  }
  return false;
}

}  // namespace varaza
