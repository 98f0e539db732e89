#pragma once
// The one way work reaches the GTK main thread from anywhere.
#include <functional>

namespace varaza::shell {

// Queues `work` on the main loop behind everything queued before it, even when called on
// the main thread itself, so answers and events keep the order in which they were sent.
void post_to_main(std::function<void()> work);

}  // namespace varaza::shell
