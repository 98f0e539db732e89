#pragma once
// What the window shell is built from: the application's identity, its one window, the
// content-security policy and the page files compiled into the executable. Built once at
// start, then owned by the shell and never changed.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varaza::shell {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;

  std::string text() const;  // "major.minor.patch"
  bool operator==(const SemanticVersion&) const = default;
};

// "major.minor.patch" with plain decimal numbers; nothing else is a version.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct Identity {
  std::string product_name;  // the window title and page header show it too
  SemanticVersion version;
  std::string identifier;  // reverse-domain; names the per-user data folders and the secret
};

struct WindowConfig {
  std::string label;  // the window's name, for the access rules of plug-in commands
  std::string title;
  std::string url;  // the entry page, a key of the asset table without its leading "/"
  int width = 0;    // initial inner size in logical pixels
  int height = 0;
  bool resizable = true;
  bool center = false;        // false: the window manager places the window
  bool decorations = true;    // the desktop's title bar and borders
  bool skip_taskbar = false;  // false: listed in the task bar
  bool always_on_top = false;
  bool maximized = false;
  bool fullscreen = false;
};

struct CspDirective {
  std::string name;  // "script-src", ...
  std::vector<std::string> sources;
};
using ContentSecurityPolicy = std::vector<CspDirective>;

// One page file: its path below the page folder, with a leading "/", and its bytes as
// stored, Brotli-compressed (entries with the same file share one stored copy).
struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> stored;
  std::size_t plain_size = 0;
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  // Hash sources ("'sha256-...'") the policy of every HTML answer admits beside 'self'.
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;

  // Exact key match (case and every character), or null.
  const AssetEntry* find(std::string_view key) const;
};

// The entry's file, decompressed anew into a buffer of the caller's; none when the stored
// bytes do not decompress to the recorded size.
std::optional<std::string> decompress(const AssetEntry& entry);

// Who may call one plug-in command: a caller matches when its origin fits and its window's
// label, or its web view's, matches one of the glob patterns.
struct CommandGrant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local_only = true;  // only the application's own pages
};

// The plug-in commands a page may call, resolved when the application is built. Commands
// of the application itself need no grant from its own pages and are refused to others.
struct AccessList {
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;  // by command key
  // Per plug-in, the glob patterns of the addresses it may open ("*": any run, "/" too).
  std::map<std::string, std::vector<std::string>, std::less<>> url_scopes;
};

// The default window icon: 32 x 32 pixels, 8-bit RGBA, rows from the top.
inline constexpr int kWindowIconSize = 32;

struct AppContext {
  Identity identity;
  WindowConfig window;
  std::optional<ContentSecurityPolicy> csp;
  AssetTable assets;
  AccessList access;
  std::span<const unsigned char> window_icon;  // empty, or kWindowIconSize² RGBA pixels
  // Set only in a development build: the page comes from this loopback address instead of
  // the asset table.
  std::optional<std::string> dev_server_url;
};

}  // namespace varaza::shell
