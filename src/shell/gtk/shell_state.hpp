#pragma once
// The shell's state behind the GTK-free interface: the window, the web view and what the
// plug-ins may use of them. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/shell.hpp"
#include "shell/user_folders.hpp"

namespace varaza::shell {

class EventRouter;

class PluginHost {
 public:
  AppContext context;
  GtkWidget* window = nullptr;    // owned by GTK's list of toplevels until it is destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  GObjectPtr<WebKitUserContentManager> page_content;
  std::shared_ptr<EventRouter> events;

  // Runs `source` in the top frame of every page, before the page's own scripts.
  void add_page_script(const char* source);
};

class ShellState : public PluginHost {
 public:
  ~ShellState();

  FolderHold folders;  // first, so that it is let go of after the web context
  std::vector<std::unique_ptr<Plugin>> plugins;  // the shell's own first, then the builder's
  CommandHandler handler = nullptr;
  runtime::AppHandle app;  // handed to every command: events emitted through it reach the page
  GObjectPtr<WebKitWebContext> web_context;
  guint show_deadline = 0;  // the timer that shows the window if its page never arrives
  std::string page_origin;  // the embedded page's, or the development server's

  // Whether `uri` is one of the application's own pages.
  bool is_own_page(std::string_view uri) const;

  // Delivers one call from the page: a plug-in command to its plug-in, any other name to
  // the handler; whatever nobody handles is answered with the not-found text.
  void route(CommandCall call);
};

// The command channel: calls from the page's `window.webkit.messageHandlers.varaza`.
void connect_command_channel(ShellState& state);

// The page scheme on `context`: the page's own files, answered from `state`'s asset table
// (and a test host's extra pages); `state` is borrowed for the context's life.
void register_page_scheme(WebKitWebContext* context, const ShellState& state);

// The shell's own plug-ins: "app" (identity), "event" (listen, unlisten) and "window"
// (read-only facts about the window).
std::unique_ptr<Plugin> app_plugin();
std::unique_ptr<Plugin> event_plugin();
std::unique_ptr<Plugin> window_plugin();

}  // namespace varaza::shell
