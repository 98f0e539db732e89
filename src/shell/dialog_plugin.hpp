#pragma once
// "plugin:dialog|open": the desktop's native open-file and choose-folder dialogs.
#include <memory>

#include "shell/shell.hpp"

namespace varaza::shell {

std::unique_ptr<Plugin> dialog_plugin();

}  // namespace varaza::shell
