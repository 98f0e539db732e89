#pragma once
// The one way work reaches the GTK main thread from anywhere, and the check that what
// belongs to the main thread stays there.
#include <functional>
#include <source_location>

namespace varaza::shell {

// Queues `work` on the main loop behind everything queued before it, even when called on
// the main thread itself, so answers and events keep the order in which they were sent.
void post_to_main(std::function<void()> work);

// Records the calling thread as the main thread: the one that builds the shell and runs
// its main loop. Called once, before anything of the toolkit exists.
void mark_main_thread();

// Whether the calling thread is the one marked; false before any is.
bool on_main_thread();

// In builds without NDEBUG, stops the process with a message naming `caller` when it is
// not on the main thread; in other builds, nothing.
void expect_main_thread(std::source_location caller = std::source_location::current());

}  // namespace varaza::shell
