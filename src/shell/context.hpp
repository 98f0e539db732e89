#pragma once
// What the window shell is built from: the application's identity, its one window, the
// content-security policy and the page files compiled into the executable. Built once at
// start, then owned by the shell and never changed.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varaza::shell {

struct Identity {
  std::string product_name;  // the window title and page header show it too
  std::string version;       // "major.minor.patch"
  std::string identifier;    // reverse-domain; names the per-user data folders
};

struct WindowConfig {
  std::string label;  // the window's name, for the access rules of plug-in commands
  std::string title;
  std::string url;  // the entry page, a key of the asset table without its leading "/"
  int width = 0;    // initial inner size in logical pixels
  int height = 0;
  bool resizable = true;
};

struct CspDirective {
  std::string name;  // "script-src", ...
  std::vector<std::string> sources;
};
using ContentSecurityPolicy = std::vector<CspDirective>;

// One page file: its path below the page folder, with a leading "/", and its bytes.
struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> bytes;
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  // Hash sources ("'sha256-...'") the policy of every HTML answer admits beside 'self'.
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;

  // Exact key match (case and every character), or null.
  const AssetEntry* find(std::string_view key) const;
};

struct AppContext {
  Identity identity;
  WindowConfig window;
  std::optional<ContentSecurityPolicy> csp;
  AssetTable assets;
};

}  // namespace varaza::shell
