#pragma once
// "plugin:opener|open_url", and a click hook in every page: http(s), mailto and tel links
// open in the desktop's default handler.
#include <memory>

#include "shell/shell.hpp"

namespace varaza::shell {

std::unique_ptr<Plugin> opener_plugin();

}  // namespace varaza::shell
