// An answer body undone from its content coding: the input's first line is the
// Content-Encoding value, the rest the coded body, fed in pieces as a connection would hand it
// over. Whatever the bytes, the decoders take no more than their room and give all of it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http_client/content_coding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kRoom = std::size_t{64} << 20;
  constexpr std::size_t kMaxDecoded = std::size_t{16} << 20;
  constexpr std::size_t kPiece = 997;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view coding = input.substr(0, line_end);
  std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  varaza::http::BodyBudget budget(kRoom);
  {
    varaza::http::DecoderRoom room{&budget};
    std::string unknown;
    auto decoding = varaza::http::ContentDecoding::of(coding, room, unknown);
    if (!decoding) return 0;
    std::size_t decoded = 0;
    const auto sink = [&](std::string_view bytes) {
      decoded += bytes.size();
      return decoded <= kMaxDecoded;
    };
    while (!body.empty()) {
      if (!decoding->feed(body.substr(0, kPiece), sink)) break;
      body.remove_prefix(std::min(kPiece, body.size()));
    }
    if (budget.peak() > kRoom) std::abort();
  }
  // Every block the decoders took was given back: the whole room can be taken again.
  if (!budget.take(kRoom)) std::abort();
  return 0;
}
