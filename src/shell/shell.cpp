// The shell's build step and main loop on GTK 3 and WebKitGTK 4.1.
#include <gdk/gdkx.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <optional>
#include <cstdlib>
#include <string>
#include <utility>

#include "shell/appearance.hpp"
#include "shell/desktop_languages.hpp"
#include "shell/event_router.hpp"
#include "shell/host.hpp"
#include "shell/page_scheme.hpp"

namespace varaza::shell {
namespace {

std::optional<PageAnswer> extra_page(std::string_view path) {
  for (const ExtraPage& page : shell_profile().extra_pages) {
    if (page.key == path)
      return PageAnswer{page.key, std::string(page.html), "text/html; charset=utf-8", {}};
  }
  return std::nullopt;
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<ShellState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto answer = extra_page(path);
  if (!answer) answer = answer_page_request(state.context, path);
  if (!answer) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page file"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const auto size = static_cast<gint64>(answer->body.size());
  auto* owned = new std::string(std::move(answer->body));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_bytes_unref(body);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit quirk: once a response carries headers of its own, the content type set above
  // is dropped (and a script or style sheet then refused); so it goes into the headers too.
  soup_message_headers_replace(headers, "Content-Type", answer->content_type.c_str());
  if (answer->content_security_policy) {
    soup_message_headers_replace(headers, "Content-Security-Policy",
                                 answer->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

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

// Another start on the same folders asked for this window. The X server's own time lets
// a window manager that prevents focus stealing take it as a request made now.
void present_window(ShellState& state) {
  show_window(state);
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* surface = gtk_widget_get_window(state.window);
  if (surface && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
  gtk_window_present_with_time(GTK_WINDOW(state.window), time);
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

// A WebDriver session drives the one window the shell made.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  const Identity& identity = state.context.identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  std::string short_name = identity.product_name;
  for (char& c : short_name) c = static_cast<char>(g_ascii_tolower(c));
  webkit_application_info_set_name(info, short_name.c_str());
  webkit_application_info_set_version(info, identity.version.major, identity.version.minor,
                                      identity.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                     return static_cast<ShellState*>(d)->view;
                   }),
                   &state);
}

// WebKit's DMA-BUF renderer is known to fail with NVIDIA's own driver on X11; there, and
// only when the user has not decided, fall back to shared-memory buffers. Runs before
// any WebKit object exists, which is when WebKit reads the variable.
void avoid_known_renderer_faults() {
  if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER")) return;
  const bool x11 = GDK_IS_X11_DISPLAY(gdk_display_get_default());
  const bool nvidia = access("/proc/driver/nvidia/version", F_OK) == 0;
  if (x11 && nvidia) setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

// The per-user folder named after the application's identifier under `base`.
std::string user_folder(const char* base, const std::string& identifier) {
  return GCharPtr(g_build_filename(base, identifier.c_str(), nullptr)).get();
}

GObjectPtr<WebKitWebContext> new_web_context(ShellState& state) {
  const std::string& identifier = state.context.identity.identifier;
  GObjectPtr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                   user_folder(g_get_user_data_dir(), identifier).c_str(), "base-cache-directory",
                   user_folder(g_get_user_cache_dir(), identifier).c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));

  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), serve_page_file, &state,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  if (shell_profile().automation_allowed) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &state);
  }
  return context;
}

void set_window_icon(GtkWindow* window, std::span<const unsigned char> rgba) {
  constexpr int size = kWindowIconSize;
  if (rgba.size() != static_cast<std::size_t>(size * size * 4)) return;
  // The pixels are the executable's own constant data: nothing to free.
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                      size, size, size * 4, nullptr, nullptr));
  gtk_window_set_icon(window, icon.get());
}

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
  gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
}

bool default_handler(CommandCall&) { return false; }

void hand_over_desktop_languages(ShellState& state) {
  const auto languages = preferred_languages([](const char* name) { return g_getenv(name); });
  if (languages.empty()) return;
  std::vector<const char*> list;
  for (const std::string& tag : languages) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(state.web_context.get(), list.data());
  state.add_page_script(languages_page_script(languages).c_str());
}

// "scheme://host[:port]" of an address, without its path.
std::string origin_of(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  return url.substr(0, url.find('/', scheme_end + 3));
}

}  // namespace

void PluginHost::add_page_script(const char* source) {
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(page_content.get(), script);
  webkit_user_script_unref(script);
}

Builder::Builder() : handler_(&default_handler) {}
Builder::Builder(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = handler;
  return *this;
}

Expected<Shell, BuildError> Builder::build(AppContext context) && {
  auto folders = claim_user_folders(user_folder(g_get_user_data_dir(), context.identity.identifier),
                                    kClosingPatience);
  if (!folders) return unexpected(BuildError{refusal_text(folders.error()), true});
  if (!*folders) return Shell(nullptr);
  GError* raw_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &raw_error)) {
    GErrorPtr error(raw_error);
    return unexpected(BuildError{std::string("cannot start the window toolkit: ") +
                                 (error ? error->message : "unknown failure")});
  }
  avoid_known_renderer_faults();

  auto state = std::make_unique<ShellState>();
  state->folders = std::move(**folders);
  state->context = std::move(context);
  state->handler = handler_;
  state->plugins.push_back(app_plugin());
  state->plugins.push_back(event_plugin());
  state->plugins.push_back(window_plugin());
  for (auto& plugin : plugins_) state->plugins.push_back(std::move(plugin));

  state->web_context = new_web_context(*state);
  state->page_content.reset(webkit_user_content_manager_new());
  hand_over_desktop_languages(*state);
  follow_desktop_colour_scheme();
  connect_command_channel(*state);
  create_window(*state);
  state->events = std::make_shared<EventRouter>(state->view);
  // Events queued on the main loop can still run after the window closed in the same
  // iteration (a close from the window manager); they must not reach the dead view.
  g_signal_connect(state->view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<ShellState*>(data)->events->forget_view();
                   }),
                   state.get());
  state->folders.listen([&state = *state] { present_window(state); });
  g_signal_connect(state->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<ShellState*>(data)->folders.stop_listening();
                   }),
                   state.get());
  state->app = event_sink(state->events);
  for (auto& plugin : state->plugins) plugin->initialise(*state);

  state->page_origin = state->context.dev_server_url ? origin_of(*state->context.dev_server_url)
                                                     : std::string(kPageOrigin);
  const std::string_view entry_page = shell_profile().entry_page.empty()
                                          ? std::string_view(state->context.window.url)
                                          : shell_profile().entry_page;
  const std::string entry = state->page_origin + "/" + std::string(entry_page);
  webkit_web_view_load_uri(state->view, entry.c_str());
  gtk_widget_show(GTK_WIDGET(state->view));
  state->show_deadline = g_timeout_add_seconds(kLatestShowSeconds, on_show_deadline, state.get());
  return Shell(std::move(state));
}

bool ShellState::is_own_page(std::string_view uri) const {
  return uri.starts_with(page_origin + "/");
}

ShellState::~ShellState() {
  if (show_deadline) g_source_remove(show_deadline);
}

Shell::Shell(std::unique_ptr<ShellState> state) : state_(std::move(state)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell::~Shell() = default;

void Shell::run() {
  if (state_) gtk_main();
}

}  // namespace varaza::shell
