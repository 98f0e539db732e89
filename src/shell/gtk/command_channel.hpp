#pragma once
// The command channel: calls from the page's `window.webkit.messageHandlers.varaza`, each
// checked against the access list and answered through the main loop. Main thread only.
#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {

// Delivers the page's calls to `state`'s plug-ins and handler; `state` is borrowed for the
// life of its page content.
void connect_command_channel(ShellState& state);

}  // namespace varaza::shell
