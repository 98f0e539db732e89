#pragma once
// The shell's state behind the GTK-free interface: the window, the web view and what the
// plug-ins may use of them. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib/owners.hpp"
#include "shell/shell.hpp"
#include "shell/user_folders.hpp"

namespace varaza::shell {

class EventRouter;

class PluginHost {
 public:
  AppContext context;
  GtkWidget* window = nullptr;    // owned by GTK's list of toplevels until it is destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  glib::GObjectPtr<WebKitUserContentManager> page_content;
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
  glib::GObjectPtr<WebKitWebContext> web_context;
  guint show_deadline = 0;  // the timer that shows the window if its page never arrives
  std::string page_origin;  // the embedded page's, or the development server's

  // Whether `uri` is one of the application's own pages.
  bool is_own_page(std::string_view uri) const;
};

}  // namespace varaza::shell
