// The shell's build step and main loop on GTK 3 and WebKitGTK 4.1.
#include "shell/shell.hpp"

#include <string>
#include <utility>

#include "shell/gtk/app_plugin.hpp"
#include "shell/gtk/appearance.hpp"
#include "shell/gtk/command_channel.hpp"
#include "shell/gtk/event_plugin.hpp"
#include "shell/gtk/event_router.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/window.hpp"
#include "shell/gtk/window_plugin.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_scheme.hpp"

namespace varaza::shell {
namespace {

bool default_handler(CommandCall&) { return false; }

// "scheme://host[:port]" of an address, without its path.
std::string origin_of(const std::string& url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  return url.substr(0, url.find('/', scheme_end + 3));
}

// What ends with the window: events still queued for the view, and the listening for a
// later start, which then waits for this process's end instead of handing over to it.
void follow_window_end(ShellState& state) {
  // Events queued on the main loop can still run after the window closed in the same
  // iteration (a close from the window manager); they must not reach the dead view.
  g_signal_connect(state.view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<ShellState*>(data)->events->forget_view();
                   }),
                   &state);
  state.folders.listen([&state] { present_window(state); });
  g_signal_connect(state.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<ShellState*>(data)->folders.stop_listening();
                   }),
                   &state);
}

}  // namespace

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
  mark_main_thread();
  auto folders = claim_user_folders(user_folder(g_get_user_data_dir(), context.identity.identifier),
                                    kClosingPatience);
  if (!folders) return unexpected(BuildError{refusal_text(folders.error()), true});
  if (!*folders) return Shell(nullptr);
  GError* raw_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &raw_error)) {
    glib::GErrorPtr error(raw_error);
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
  follow_window_end(*state);
  state->app = event_sink(state->events);
  for (auto& plugin : state->plugins) plugin->initialise(*state);

  state->page_origin = state->context.dev_server_url ? origin_of(*state->context.dev_server_url)
                                                     : std::string(kPageOrigin);
  const std::string_view entry_page = shell_profile().entry_page.empty()
                                          ? std::string_view(state->context.window.url)
                                          : shell_profile().entry_page;
  open_page(*state, state->page_origin + "/" + std::string(entry_page));
  return Shell(std::move(state));
}

Shell::Shell(std::unique_ptr<ShellState> state) : state_(std::move(state)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell::~Shell() = default;

void Shell::run() {
  if (state_) gtk_main();
}

}  // namespace varaza::shell
