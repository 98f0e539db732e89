#pragma once
// "plugin:app|...": the application's identity (version, name, identifier).
#include <memory>

#include "shell/shell.hpp"

namespace varaza::shell {

std::unique_ptr<Plugin> app_plugin();

}  // namespace varaza::shell
