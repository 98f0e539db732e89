#include "shell/gtk/window.hpp"

#include <gdk/gdkx.h>

#include <span>
#include <utility>

#include "shell/gtk/event_router.hpp"

namespace varaza::shell {
namespace {

// The page stays the application's own: no other address, no second window. A file
// dropped on the view would otherwise navigate to it.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& state = *static_cast<ShellState*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !state.is_own_page(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// The window appears once its page has begun to arrive rather than as an empty frame
// while the web process starts; a page that never arrives still gets its window.
constexpr guint kLatestShowSeconds = 3;

void show_window(ShellState& state) {
  if (state.show_deadline) g_source_remove(std::exchange(state.show_deadline, 0));
  gtk_widget_show(state.window);
}

gboolean on_show_deadline(gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  state.show_deadline = 0;  // this source ends as it returns
  show_window(state);
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  state.events->forget_page();
  show_window(state);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
  show_window(*static_cast<ShellState*>(data));
  return FALSE;
}

// The page is gone; without a line on standard error a crash would leave no trace at all.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "it crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "it exceeded its memory limit"
                        : "it was ended";
  g_printerr("the page's web process stopped: %s\n", why);
  show_window(*static_cast<ShellState*>(data));
}

void set_window_icon(GtkWindow* window, std::span<const unsigned char> rgba) {
  constexpr int size = kWindowIconSize;
  if (rgba.size() != static_cast<std::size_t>(size * size * 4)) return;
  // The pixels are the executable's own constant data: nothing to free.
  glib::GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
      rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4, nullptr, nullptr));
  gtk_window_set_icon(window, icon.get());
}

void create_view(ShellState& state) {
  state.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.web_context.get(),
                   "user-content-manager", state.page_content.get(), "is-controlled-by-automation",
                   shell_profile().automation_allowed ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(state.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, shell_profile().page_console_to_stdout);
  // Dropped files are not the page's: the view takes no drops at all.
  gtk_drag_dest_unset(GTK_WIDGET(state.view));
  g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  // The page offers its own actions; the view's menu (reload, back) is none of them.
  g_signal_connect(state.view, "context-menu", G_CALLBACK(+[](WebKitWebView*) { return TRUE; }),
                   nullptr);
  g_signal_connect(state.view, "load-changed", G_CALLBACK(on_load_changed), &state);
  g_signal_connect(state.view, "load-failed", G_CALLBACK(on_load_failed), &state);
  g_signal_connect(state.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &state);
  // window.close() and WebDriver's "close window" end here.
  g_signal_connect_swapped(state.view, "close", G_CALLBACK(gtk_widget_destroy), state.window);
}

}  // namespace

void create_window(ShellState& state) {
  const WindowConfig& config = state.context.window;
  state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(state.window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_position(window, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  set_window_icon(window, state.context.window_icon);
  g_signal_connect(state.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  create_view(state);
  gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
}

void open_page(ShellState& state, const std::string& uri) {
  webkit_web_view_load_uri(state.view, uri.c_str());
  gtk_widget_show(GTK_WIDGET(state.view));
  state.show_deadline = g_timeout_add_seconds(kLatestShowSeconds, on_show_deadline, &state);
}

// The X server's own time lets a window manager that prevents focus stealing take it as
// a request made now.
void present_window(ShellState& state) {
  show_window(state);
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* surface = gtk_widget_get_window(state.window);
  if (surface && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
  gtk_window_present_with_time(GTK_WINDOW(state.window), time);
}

}  // namespace varaza::shell
