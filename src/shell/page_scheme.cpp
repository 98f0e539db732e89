/*
 * Answers a page request path from the asset table. The path is percent-decoded and repaired to
 * valid UTF-8, then matched against table keys with ".html" and "/index.html" fallbacks and
 * finally the entry page. The matched entry is decompressed and typed from its magic bytes or its
 * extension. HTML answers get the configured policy extended with the table's script and style
 * hashes. No function keeps state between calls.
 */
#include "shell/page_scheme.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varaza::shell {
namespace {

// -1 marks a non-hex character; percent_decode checks both digits before it uses either.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must be non-empty; replace_invalid_utf8 only calls
  // it while bytes remain.
  const unsigned char lead = byte(0);
  std::size_t length;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are excluded because they could only begin overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, code = lead & 0x07;
  else
    return 0;
  // A sequence cut short at the end of the text counts as invalid.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    // Each continuation byte must have the form 10xxxxxx; its low six bits extend the code point.
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // E0 80 80 decodes to 0 with length 3, which is overlong and rejected.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // ED A0 80 decodes to 0xD800, a surrogate; F4 90 80 80 decodes to 0x110000, beyond the range;
  // both are rejected.
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = utf8_sequence_length(bytes);
    // Only one byte is skipped, so decoding picks up again at the next byte: C3 followed by "("
    // gives U+FFFD and then "(".
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      out += bytes.substr(0, length);
      bytes.remove_prefix(length);
    }
  }
  return out;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // Only the text side is lowercased, so the suffix must be given in lowercase; "LOGO.SVG" matches
  // ".svg".
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

bool starts_with(std::string_view bytes, std::string_view magic) {
  return bytes.starts_with(magic);
}

void add_sources(ContentSecurityPolicy& policy, std::string_view directive,
                 const std::vector<std::string>& hashes) {
  // Empty hashes leave the policy untouched, and no 'self' is added either.
  if (hashes.empty()) return;
  auto found = std::find_if(policy.begin(), policy.end(),
                            [&](const CspDirective& d) { return d.name == directive; });
  if (found == policy.end()) {
    policy.push_back({std::string(directive), {}});
    // push_back may invalidate iterators, so `found` is taken again from the end.
    found = policy.end() - 1;
  }
  auto& sources = found->sources;
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.insert(sources.begin(), "'self'");
  }
  // Hashes go after the directive's existing sources; duplicates are not removed.
  sources.insert(sources.end(), hashes.begin(), hashes.end());
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after '%': "a%2Fb" gives "a/b", while "%zz" or a trailing "%4" stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  // Decoded bytes may be invalid UTF-8, so "%FF" becomes U+FFFD.
  return replace_invalid_utf8(bytes);
}

std::string content_type_of(std::string_view key, std::string_view bytes) {
  struct ByExtension {
    std::string_view suffix;
    std::string_view type;
  };
  // The first suffix that matches wins. No suffix here ends another one, so the order does not
  // change the result.
  static constexpr std::array<ByExtension, 17> by_extension{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  // An SVG is text and reveals nothing reliable in its first bytes.
  if (!ends_with_ignoring_case(key, ".svg")) {
    // Magic bytes take precedence over the name, so PNG bytes stored under ".jpg" are served as
    // image/png; GIF is known only from its bytes.
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
    if (starts_with(bytes, "GIF8")) return "image/gif";
    // The size check ensures that bytes 8 to 11 exist before substr(8), which would throw on fewer
    // than 8 bytes.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && starts_with(bytes.substr(8), "WEBP")) {
      return "image/webp";
    }
  }
  for (const ByExtension& known : by_extension) {
    if (ends_with_ignoring_case(key, known.suffix)) return std::string(known.type);
  }
  return "application/octet-stream";
}

std::string policy_header(const ContentSecurityPolicy& configured, const AssetTable& assets) {
  // Works on a copy, so the configured policy keeps no added hashes between answers.
  ContentSecurityPolicy policy = configured;
  add_sources(policy, "script-src", assets.script_hashes);
  add_sources(policy, "style-src", assets.style_hashes);
  std::string text;
  for (const CspDirective& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) text += " " + source;
  }
  return text;
}

const AssetEntry* resolve_page_path(const AssetTable& assets, std::string_view path) {
  // Only one trailing slash is dropped; "/" becomes empty and then "index.html".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  // For "/docs/" the lookups try "/docs", "/docs.html" and "/docs/index.html", and then fall back
  // to "/index.html". Only one leading slash is stripped, and only after decoding, so "%2Fa" also
  // resolves as "a".
  if (decoded.empty())
    decoded = "index.html";
  else if (decoded.front() == '/')
    decoded.erase(0, 1);

  const AssetEntry* entry = assets.find("/" + decoded);
  if (!entry) entry = assets.find("/" + decoded + ".html");
  if (!entry) entry = assets.find("/" + decoded + "/index.html");
  if (!entry) entry = assets.find("/index.html");  // the entry page stands in for any path
  return entry;
}

std::optional<PageAnswer> answer_page_request(const AppContext& context, std::string_view path) {
  const AssetEntry* entry = resolve_page_path(context.assets, path);
  // Null only when the table lacks even "/index.html".
  if (!entry) return std::nullopt;
  auto body = decompress(*entry);
  // A body that fails to decompress gives no answer at all rather than a partial one.
  if (!body) return std::nullopt;
  // `key` is a view of the entry's key, so the answer is valid only while the asset table lives.
  PageAnswer answer{entry->key, std::move(*body), {}, std::nullopt};
  answer.content_type = content_type_of(entry->key, answer.body);
  // The policy check is case-sensitive on ".html": ".htm" and ".HTML" get no policy, though both
  // are typed as HTML.
  if (context.csp && entry->key.ends_with(".html")) {
    answer.content_security_policy = policy_header(*context.csp, context.assets);
  }
  return answer;
}

}  // namespace varaza::shell
