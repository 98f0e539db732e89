#pragma once
// libcurl's address parser, owned, for the rooms of the client that read addresses.
#include <curl/curl.h>

#include <memory>
#include <new>
#include <optional>
#include <string>

namespace varaza::http {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

inline UrlHandle new_url_handle() {
  UrlHandle url(curl_url());
  if (!url) throw std::bad_alloc();
  return url;
}

// One part of the address as libcurl writes it, or nothing when it has none.
inline std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace varaza::http
