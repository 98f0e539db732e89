#pragma once
// The message window of a start that opens no window of its own.
#include <string_view>

namespace varaza::shell {

// Shows `text` in a small message window of its own before any other window, and returns
// once it is closed; shows nothing where the toolkit cannot start (no display).
void tell_user(std::string_view text);

}  // namespace varaza::shell
