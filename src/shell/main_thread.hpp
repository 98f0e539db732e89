#pragma once
// The one way work reaches the GTK main thread from anywhere, and the check that what
// belongs to the main thread stays there.
#include <functional>

namespace varaza::shell {

// Queues `work` on the main loop behind everything queued before it, even when called on
// the main thread itself, so answers and events keep the order in which they were sent.
void post_to_main(std::function<void()> work);

// Records the calling thread as the main thread: the one that builds the shell and runs
// its main loop. Called once, before anything of the toolkit exists.
void mark_main_thread();

// Whether the calling thread is the one marked; false before any is.
bool on_main_thread();

// In builds without NDEBUG, stops the process with a message naming its caller when it is
// not on the main thread; in other builds, nothing. The caller comes from the compilers'
// builtins, as Clang 14 has no std::source_location over libstdc++ 12.
void expect_main_thread(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                        const char* function = __builtin_FUNCTION());

}  // namespace varaza::shell
