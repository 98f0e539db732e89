#pragma once
// The access check of every call from a page, made before any handler runs and before
// the call's arguments are read. No GTK here.
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.hpp"

namespace varaza::shell {

struct Caller {
  bool own_page;  // one of the application's own pages
  std::string_view window;
  std::string_view webview;
};

// The refusal text for a call of `key`, or none when the call may go on.
std::optional<std::string> refusal(const AccessList& access, std::string_view key,
                                   const Caller& caller);

// Whether `plugin` may open `url`: an allow pattern matches it, case-sensitively.
std::optional<std::string> url_refusal(const AccessList& access, std::string_view plugin,
                                       std::string_view url);

// "*" stands for any run of characters, "/" included; everything else matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace varaza::shell
