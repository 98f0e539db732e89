#include "http_client/multipart.hpp"

#include <cstdint>
#include <random>

namespace varaza::http {
namespace {

std::string random_boundary() {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device source;
  std::string boundary = "varaza-";
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = source();
    for (int nibble = 0; nibble < 8; ++nibble) boundary += hex[(word >> (nibble * 4)) & 0xF];
  }
  return boundary;
}

// The escaping of names in form-data headers that browsers use.
void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "%22"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  out += '"';
}

}  // namespace

MultipartBody build_multipart(const std::vector<FormPart>& parts) {
  const std::string boundary = random_boundary();
  std::size_t size = 0;
  for (const FormPart& part : parts)
    size += part.bytes.size() + part.name.size() + part.file_name.size() + 128;
  MultipartBody body{"multipart/form-data; boundary=" + boundary, {}};
  body.bytes.reserve(size);
  for (const FormPart& part : parts) {
    body.bytes += "--" + boundary + "\r\nContent-Disposition: form-data; name=";
    append_quoted(body.bytes, part.name);
    body.bytes += "; filename=";
    append_quoted(body.bytes, part.file_name);
    body.bytes += "\r\n\r\n";
    body.bytes += part.bytes;
    body.bytes += "\r\n";
  }
  body.bytes += "--" + boundary + "--\r\n";
  return body;
}

}  // namespace varaza::http
