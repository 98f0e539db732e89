/*
 * Builds pieces of request addresses: a server URL with every trailing slash cut, and an id made
 * into exactly one percent-encoded path segment, or an error text when the id cannot be one.
 */
#include "http_client/http_client.hpp"

namespace varaza::http {

std::string base_address(std::string_view server_url) {
  while (server_url.ends_with('/')) server_url.remove_suffix(1);
  return std::string(server_url);
}

Expected<std::string, std::string> path_segment(std::string_view id) {
  // These would not stay one segment: "" drops it, "." and ".." walk the path.
  if (id.empty()) return unexpected(std::string("error building request: the id is empty"));
  if (id == "." || id == "..") {
    return unexpected("error building request: the id \"" + std::string(id) +
                      "\" cannot stand as a path segment");
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string segment;
  // Three bytes per input byte is the longest result, when every byte is escaped.
  segment.reserve(id.size() * 3);
  for (char c : id) {
    auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved) {
      segment += c;
    } else {
      // Every byte outside the unreserved set becomes %XX in uppercase hex, e.g. "a b/" gives
      // "a%20b%2F".
      segment += '%';
      segment += hex[byte >> 4];
      segment += hex[byte & 0xF];
    }
  }
  return segment;
}

}  // namespace varaza::http
