/*
 * Compares header field names with letter case ignored and finds the first field of a given name,
 * which Response::header and the client's head parsing both use.
 */
#include "http_client/message.hpp"

#include <algorithm>
#include <cctype>

namespace varaza::http {

bool same_field_name(std::string_view a, std::string_view b) {
  // The four-iterator std::equal gives false when the lengths differ, so a name is never matched
  // by its prefix.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string first_field(const std::vector<Header>& headers, std::string_view name) {
  for (const Header& header : headers) {
    if (same_field_name(header.name, name)) return header.value;
  }
  return {};
}

std::string Response::header(std::string_view name) const { return first_field(headers, name); }

}  // namespace varaza::http
