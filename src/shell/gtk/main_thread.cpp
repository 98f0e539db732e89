#include "shell/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace varaza::shell {
namespace {

// Written once by the building thread, read from any thread.
std::atomic<std::thread::id> main_thread_id;

}  // namespace

void post_to_main(std::function<void()> work) {
  // g_main_context_invoke would run at once on the main thread and overtake queued work.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void expect_main_thread([[maybe_unused]] const char* file, [[maybe_unused]] unsigned line,
                        [[maybe_unused]] const char* function) {
#ifndef NDEBUG
  if (on_main_thread()) return;
  std::fprintf(stderr, "%s:%u: %s is main-thread only and was called on another thread\n", file,
               line, function);
  std::abort();
#endif
}

}  // namespace varaza::shell
