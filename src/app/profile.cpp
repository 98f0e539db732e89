#include "shell/shell.hpp"

namespace varaza::shell {

// The application itself: no automation, no commands beyond its own.
const ShellProfile& shell_profile() {
  static const ShellProfile profile{};
  return profile;
}

}  // namespace varaza::shell
