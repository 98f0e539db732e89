#pragma once
// The window's life: made with its view, kept on the application's own page, shown once
// that page begins to arrive, brought to the front for a later start, closed by the page
// or WebDriver. Main thread only.
#include <string>

#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {

// Makes the window and its view (in `state.web_context`, with `state.page_content`) as
// the context's window configuration describes; the window stays hidden.
void create_window(ShellState& state);

// Loads `uri` into the view; the window shows once the page begins to arrive, or after a
// few seconds should it never arrive.
void open_page(ShellState& state, const std::string& uri);

// Shows the window and asks the window manager to bring it to the front.
void present_window(ShellState& state);

}  // namespace varaza::shell
