/*
 * Decides whether a page's call, or a plug-in's address, may go on, returning the refusal text or
 * none. refusal lets the application's own commands through from its own pages and otherwise looks
 * the command key up in the access list, where one matching grant is enough; url_refusal checks a
 * plug-in's address patterns the same way. Both rely on glob_matches, a back-tracking match where
 * "*" is the only wildcard.
 */
#include "shell/access.hpp"

#include <algorithm>
#include <vector>

namespace varaza::shell {
namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_matches(pattern, text); });
}

bool grant_matches(const CommandGrant& grant, const Caller& caller) {
  // A local-only grant never serves a caller from another page, whatever its labels.
  if (grant.local_only && !caller.own_page) return false;
  return any_matches(grant.windows, caller.window) || any_matches(grant.webviews, caller.webview);
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative match with one back-tracking point: the last "*" seen.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // Example: "a*c" against "abxc" matches "a", notes the star with resume at 1, then on each
  // mismatch retries one text character later until "c" meets "c"; p ends at the pattern's end, so
  // it matches.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string> refusal(const AccessList& access, std::string_view key,
                                   const Caller& caller) {
  // The application declares no permissions of its own: its commands go on from its own
  // pages, and a lookup, which can only miss, refuses them to any other.
  const bool plugin_command = key.starts_with("plugin:");
  // Plug-in commands always need a grant, even from the application's own pages.
  if (!plugin_command && caller.own_page) return std::nullopt;
  const auto found = access.allowed.find(key);
  if (found != access.allowed.end() &&
      std::any_of(found->second.begin(), found->second.end(),
                  [&](const CommandGrant& grant) { return grant_matches(grant, caller); })) {
    return std::nullopt;
  }
  return "Command " + std::string(key) + " not allowed by ACL";
}

std::optional<std::string> url_refusal(const AccessList& access, std::string_view plugin,
                                       std::string_view url) {
  const auto scope = access.url_scopes.find(plugin);
  if (scope != access.url_scopes.end() && any_matches(scope->second, url)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

}  // namespace varaza::shell
