#pragma once
// "plugin:window|...": read-only facts about the one window (title, inner size, scale
// factor, theme).
#include <memory>

#include "shell/shell.hpp"

namespace varaza::shell {

std::unique_ptr<Plugin> window_plugin();

}  // namespace varaza::shell
