/*
 * Builds a multipart/form-data body as an ordered list of views: each part's head, held in
 * framing_, then the part's own bytes and a CRLF, then the closing boundary line. The object is
 * built once, and then read copies from that list starting at offset_. seek moves offset_, so
 * libcurl can rewind the body before sending it again.
 */
#include "http_client/multipart.hpp"

#include <algorithm>
#include <random>

namespace varaza::http {
namespace {

// The boundary is "varaza-" followed by 32 hex digits from four 32-bit words, lowest nibble first;
// for example, the word 0x1A gives "a1000000".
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

MultipartBody::MultipartBody(const std::vector<FormPart>& parts) {
  const std::string boundary = random_boundary();
  content_type_ = "multipart/form-data; boundary=" + boundary;
  for (const FormPart& part : parts) {
    std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=";
    append_quoted(head, part.name);
    head += "; filename=";
    append_quoted(head, part.file_name);
    head += "\r\n\r\n";
    framing_.push_back(std::move(head));
  }
  framing_.push_back("--" + boundary + "--\r\n");
  // The framing is complete, so views of its strings stay valid.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The CRLF literal has static storage, so its view outlives the constructor.
    pieces_.insert(pieces_.end(), {framing_[i], parts[i].bytes, "\r\n"});
  }
  pieces_.push_back(framing_.back());
  for (std::string_view piece : pieces_) size_ += piece.size();
}

// Each call walks the pieces from the start and skips those ending at or before offset_; with
// pieces of 10 and 5 bytes, offset_ 8 and room for 4, it copies 2 bytes from the first piece and 2
// from the second, leaving offset_ at 12.
std::size_t MultipartBody::read(std::span<char> out) {
  std::size_t written = 0;
  std::uint64_t start = 0;  // of the piece looked at
  for (std::string_view piece : pieces_) {
    if (written == out.size()) break;
    const std::uint64_t end = start + piece.size();
    if (offset_ < end) {
      const std::size_t from = static_cast<std::size_t>(offset_ - start);
      const std::size_t n = std::min(piece.size() - from, out.size() - written);
      std::copy_n(piece.data() + from, n, out.data() + written);
      written += n;
      offset_ += n;
    }
    start = end;
  }
  return written;
}

bool MultipartBody::seek(std::uint64_t offset) {
  // A seek to exactly size_ is allowed, and the next read then returns 0.
  if (offset > size_) return false;
  offset_ = offset;
  return true;
}

}  // namespace varaza::http
