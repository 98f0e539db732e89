#pragma once
// WebKit's side of the page scheme. Main thread only.
#include <webkit2/webkit2.h>

#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {

// The page scheme on `context`: the page's own files, answered from `state`'s asset table
// (and a test host's extra pages); `state` is borrowed for the context's life.
void register_page_scheme(WebKitWebContext* context, const ShellState& state);

}  // namespace varaza::shell
