#include "http_client/message.hpp"

#include <algorithm>
#include <cctype>

namespace varaza::http {

bool same_field_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string Response::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (same_field_name(h.name, name)) return h.value;
  }
  return {};
}

}  // namespace varaza::http
