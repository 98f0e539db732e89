#pragma once
// multipart/form-data bodies written by hand, so that each part carries exactly its
// Content-Disposition (libcurl's own writer adds a Content-Type guessed from the name).
#include <string>
#include <vector>

#include "http_client/http_client.hpp"

namespace varaza::http {

struct MultipartBody {
  std::string content_type;  // "multipart/form-data; boundary=..."
  std::string bytes;
};

// A fresh random boundary on every call; quotes and line breaks in names are escaped
// the way browsers do, so a file name can never add a header of its own.
MultipartBody build_multipart(const std::vector<FormPart>& parts);

}  // namespace varaza::http
