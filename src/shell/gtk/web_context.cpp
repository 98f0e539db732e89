/*
 * Builds the WebKit web context that the shell's view runs in. Its website data manager keeps data
 * and cache in per-user folders named by the identifier, and the page scheme is registered against
 * the shell state. When the profile allows it, WebDriver automation is switched on and each
 * session is handed the existing view. Signal handlers hold a pointer to the ShellState, so the
 * state must outlive the context. hand_over_desktop_languages reads state.web_context, so
 * new_web_context's result must be stored there first.
 */
#include "shell/gtk/web_context.hpp"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "shell/desktop_languages.hpp"
#include "shell/gtk/page_scheme_webkit.hpp"

namespace varaza::shell {
namespace {

// A WebDriver session drives the one window the shell made.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  const Identity& identity = state.context.identity;
  // The owner releases this info object when the function returns.
  const glib::OwnedBy<WebKitApplicationInfo, webkit_application_info_unref> info(
      webkit_application_info_new());
  std::string short_name = identity.product_name;
  // Lowercases ASCII letters only, so "MyApp" becomes "myapp" and any non-ASCII bytes pass through
  // unchanged.
  for (char& c : short_name) c = static_cast<char>(g_ascii_tolower(c));
  webkit_application_info_set_name(info.get(), short_name.c_str());
  webkit_application_info_set_version(info.get(), identity.version.major, identity.version.minor,
                                      identity.version.patch);
  webkit_automation_session_set_application_info(session, info.get());
  // The view pointer is read each time the signal fires, not when it is connected, so a view
  // created after the context is still the one returned.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                     return static_cast<ShellState*>(d)->view;
                   }),
                   &state);
}

}  // namespace

std::string user_folder(const char* base, const std::string& identifier) {
  // The joined path is copied into the std::string before GCharPtr frees it; base "/data" with
  // identifier "app.id" gives "/data/app.id".
  return glib::GCharPtr(g_build_filename(base, identifier.c_str(), nullptr)).get();
}

// WebKit's DMA-BUF renderer is known to fail with NVIDIA's own driver on X11; there, and
// only when the user has not decided, fall back to shared-memory buffers.
void avoid_known_renderer_faults() {
  // Only presence is checked, so any value, even empty or "0", counts as the user's decision.
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
  const bool x11 = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  const bool nvidia = access("/proc/driver/nvidia/version", F_OK) == 0;
  if (x11 && nvidia) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

glib::GObjectPtr<WebKitWebContext> new_web_context(ShellState& state) {
  const std::string& identifier = state.context.identity.identifier;
  glib::GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                   user_folder(g_get_user_data_dir(), identifier).c_str(), "base-cache-directory",
                   user_folder(g_get_user_cache_dir(), identifier).c_str(), nullptr)));
  glib::GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));
  // The scheme handler borrows `state`, so `state` must outlive the context.
  register_page_scheme(context.get(), state);
  if (shell_profile().automation_allowed) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &state);
  }
  return context;
}

void hand_over_desktop_languages(ShellState& state) {
  const auto languages = preferred_languages([](const char* name) { return g_getenv(name); });
  // With no languages found, WebKit keeps its defaults and no page script is added.
  if (languages.empty()) return;
  std::vector<const char*> list;
  for (const std::string& tag : languages) list.push_back(tag.c_str());
  // WebKit takes a null-terminated array; the pointers point into `languages`, which lives until
  // this function returns.
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(state.web_context.get(), list.data());
  state.add_page_script(languages_page_script(languages).c_str());
}

}  // namespace varaza::shell
