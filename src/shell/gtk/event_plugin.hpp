#pragma once
// "plugin:event|listen" and "plugin:event|unlisten": the page's listeners of native events,
// kept by the shell's event router.
#include <memory>

#include "shell/shell.hpp"

namespace varaza::shell {

std::unique_ptr<Plugin> event_plugin();

}  // namespace varaza::shell
