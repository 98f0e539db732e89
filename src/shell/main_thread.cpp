#include "shell/main_thread.hpp"

#include <glib.h>

namespace varaza::shell {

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

}  // namespace varaza::shell
