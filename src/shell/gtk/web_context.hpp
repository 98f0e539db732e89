#pragma once
// The web runtime the window's view runs in: its data folders, the page scheme, the
// desktop's languages and, in test hosts, WebDriver's automation. Main thread only.
#include <string>

#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {

// The per-user folder named after the application's identifier under `base`.
std::string user_folder(const char* base, const std::string& identifier);

// Steers WebKit around renderer faults known on this desktop. Before any WebKit object
// exists, which is when WebKit reads its settings.
void avoid_known_renderer_faults();

// The web context of `state`'s view, serving the page scheme from `state`, which it
// borrows for its life.
glib::GObjectPtr<WebKitWebContext> new_web_context(ShellState& state);

// Gives the page the desktop's languages, whole, in their order (navigator.languages).
void hand_over_desktop_languages(ShellState& state);

}  // namespace varaza::shell
