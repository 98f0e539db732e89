/*
 * Implements the host's injection of page scripts, the test for the application's own pages, and
 * the state's cancelling of its show timer.
 */
#include "shell/gtk/shell_state.hpp"

#include "shell/main_thread.hpp"

namespace varaza::shell {

void PluginHost::add_page_script(const char* source) {
  expect_main_thread();
  const glib::OwnedBy<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(page_content.get(), script.get());
}

bool ShellState::is_own_page(std::string_view uri) const {
  return uri.starts_with(page_origin + "/");
}

ShellState::~ShellState() {
  // Zero means no timer is pending, so only a real source id is removed.
  if (show_deadline) g_source_remove(show_deadline);
}

}  // namespace varaza::shell
