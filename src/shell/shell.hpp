#pragma once
// The window shell: one GTK window with a web view showing the embedded page, named
// commands from the page to native handlers, events back, and plug-ins for what a page
// cannot do itself. Nothing here needs a GTK header; the backend lives in src/shell/gtk/.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/expected.hpp"
#include "commands/command.hpp"
#include "shell/context.hpp"

namespace varaza::shell {

class PluginHost;  // what a plug-in may use of the shell being built (window, page scripts)

// A plug-in answers the commands addressed "plugin:<name>|<command>". Every call reaches
// it on the main thread; it answers through the call's Reply, at once or later.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Once, while the shell is built, after the window and the web view exist.
  virtual void initialise(PluginHost&) {}
  // False, touching nothing, when the plug-in has no such command.
  virtual bool handle(std::string_view command, CommandCall& call) = 0;
};

// The handler of the application's own commands: false, touching nothing, for a name it
// does not know (the shell then answers with its not-found text).
using CommandHandler = bool (*)(CommandCall&);

// A page of a test host, served as it is beside the application's own files.
struct ExtraPage {
  std::string_view key;  // "/<path>", matched exactly before the asset table
  std::string_view html;
};

// What tells a test host from the application. It is chosen when an executable is linked,
// never at run time: each executable defines shell_profile() once.
struct ShellProfile {
  bool automation_allowed = false;               // WebDriver may drive the window
  bool page_console_to_stdout = false;           // the page's console messages, for tests
  std::span<const CommandEntry> extra_commands;  // reached after the handler declines
  std::span<const ExtraPage> extra_pages;
  std::string_view entry_page;  // when set, opened instead of the configured entry page
  // When set, every command's `serverUrl` argument is replaced by this address.
  std::string service_url_override;
};
const ShellProfile& shell_profile();

class ShellState;

// Why the shell was not built. A refused start (see user_folders.hpp) is the user's to
// know, who may have started the application from a menu, where standard error is unseen
// (see message_dialog.hpp).
struct BuildError {
  std::string text;  // one line
  bool tell_user = false;
};

// The running shell, with its window open; or none, when the start was handed over to the
// process already showing the same user folders.
class Shell {
 public:
  explicit Shell(std::unique_ptr<ShellState> state);
  Shell(Shell&&) noexcept;
  ~Shell();
  // Runs the main loop on this thread until the last window has closed; at once when
  // the start was handed over.
  void run();

 private:
  std::unique_ptr<ShellState> state_;
};

// The shell's set-up object. Its defaults: no plug-ins of the application's, and a
// command handler that handles nothing.
class Builder {
 public:
  Builder();
  Builder(Builder&&) noexcept;
  ~Builder();
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(CommandHandler handler);
  // Initialises the toolkit, the web runtime and the plug-ins and prepares the window the
  // context describes. The error says what could not be set up (no display, say).
  // One window per user's folders: when another process shows them, its window comes
  // to the front instead and the Shell has none; a start that cannot make sure of that
  // is refused (see user_folders.hpp).
  Expected<Shell, BuildError> build(AppContext context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
};

}  // namespace varaza::shell
