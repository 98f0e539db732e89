#pragma once
// Bringing the application up: the shell with its two plug-ins, the command dispatcher,
// the application context built on a thread of its own, then the main loop.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "result/expected.hpp"
#include "shell/context.hpp"
#include "shell/message_dialog.hpp"
#include "shell/shell.hpp"

namespace varaza {

// Returns only when the shell's main loop returns. Every failure on the way ends the
// process with exit status 101 and a message on standard error, before any window shows.
void run();

namespace startup {

inline constexpr std::size_t kContextThreadStack = 8'388'608;
inline constexpr int kFatalExitStatus = 101;

[[noreturn]] void fatal(std::string_view message);

// Runs `job` on a new thread named "app-context" with an 8 MiB stack and waits for its end.
// The error is the operating system's reason when the thread cannot be created.
Expected<void, std::string> run_on_context_thread(const std::function<void()>& job);

// Ends a start whose shell was not built: the error on standard error, status 101. A
// refused start is shown to the user through `tell` first.
[[noreturn]] void fail_to_build(const shell::BuildError& error,
                                void (*tell)(std::string_view) = &shell::tell_user);

// build() on the context thread; a thread that cannot be made, or a build that faults,
// is fatal.
shell::AppContext build_context(shell::AppContext (*build)());

}  // namespace startup
}  // namespace varaza
