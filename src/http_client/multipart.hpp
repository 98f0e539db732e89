#pragma once
// multipart/form-data bodies written by hand, so that each part carries exactly its
// Content-Disposition (libcurl's own writer adds a Content-Type guessed from the name).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/message.hpp"

namespace varaza::http {

// The body of one request as libcurl reads it: the heads and boundaries written here
// around the parts' own bytes, which are read where they are, never copied, so a large
// file is held once. The parts must outlive the body.
class MultipartBody {
 public:
  // A fresh random boundary on every body; quotes and line breaks in names are escaped the
  // way browsers do, so a file name can never add a header of its own.
  explicit MultipartBody(const std::vector<FormPart>& parts);
  MultipartBody(const MultipartBody&) = delete;
  MultipartBody& operator=(const MultipartBody&) = delete;

  const std::string& content_type() const { return content_type_; }  // "...; boundary=..."
  std::uint64_t size() const { return size_; }

  // The next bytes into `out`, as many as fit; 0 at the end.
  std::size_t read(std::span<char> out);
  // Where the next read starts; false beyond the end.
  bool seek(std::uint64_t offset);

 private:
  std::string content_type_;
  std::vector<std::string> framing_;      // the head of each part, then the closing line
  std::vector<std::string_view> pieces_;  // framing and the parts' bytes, in order
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace varaza::http
