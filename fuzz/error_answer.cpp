// An error answer of the service as a call reads it: decoded to text by its Content-Type,
// then classified against a table of known codes. The input's first two bytes are the
// status (big-endian), its next line the Content-Type, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http_client/classify.hpp"
#include "http_client/http_client.hpp"

namespace {

using varaza::AppError;
using varaza::ErrorCode;

AppError fallback(std::string detail) {
  return AppError::with_detail(ErrorCode::galleriesFetchFailed, std::move(detail));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long status = data[0] << 8 | data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t line_end = rest.find('\n');
  const std::string_view content_type = rest.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
  const varaza::http::KnownCode known[] = {
      {"galleryNotFound", AppError::with_detail(ErrorCode::galleryDeleteFailed, "gone")}};
  const std::string text = varaza::http::decode_text(body, content_type);
  (void)varaza::http::classify_known_error(status, text, known, fallback).to_json_text();
  return 0;
}
