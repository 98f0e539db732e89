#pragma once
// How the page's requests for its own files are answered from the asset table. No GTK
// here: the scheme handler only copies the answer into WebKit's response.
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.hpp"

namespace varaza::shell {

// The scheme and host under which the shell serves the page; "'self'" in the policy.
inline constexpr std::string_view kPageScheme = "varaza";
inline constexpr std::string_view kPageOrigin = "varaza://localhost";

struct PageAnswer {
  std::string_view key;  // the table's key that answered
  std::string body;      // decompressed for this answer alone
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML answers only
};

// The answer for a request path (the address after the origin, without query or fragment,
// still percent-encoded). A path that names no file gets the entry page; none only when
// even that is missing, or when the stored file does not decompress.
std::optional<PageAnswer> answer_page_request(const AppContext& context, std::string_view path);

// The table entry a request path resolves to, or null.
const AssetEntry* resolve_page_path(const AssetTable& assets, std::string_view path);

// Percent-decodes `text` as UTF-8; malformed escapes stay as written and invalid UTF-8
// becomes U+FFFD.
std::string percent_decode(std::string_view text);

// From the bytes where they reveal it, else from the key's extension; SVG always by name.
std::string content_type_of(std::string_view key, std::string_view bytes);

// The policy text sent with an HTML answer: script-src and style-src gain the table's
// hash sources, with 'self' placed first where the directive lacked it.
std::string policy_header(const ContentSecurityPolicy& policy, const AssetTable& assets);

}  // namespace varaza::shell
