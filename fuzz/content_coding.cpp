// An answer body as it arrives, undone from its content coding: the input's first line is the
// status and the Content-Encoding value ("200 gzip"), the rest the coded body, fed in pieces as
// a connection would hand it over. Whatever the bytes, the body and its decoders take no more
// than their room, and give all of it back when the body is dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http_client/answer_body.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kRoom = std::size_t{64} << 20;
  constexpr std::size_t kBodyLimit = std::size_t{16} << 20;
  constexpr std::size_t kPiece = 997;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view head = input.substr(0, line_end);
  std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  const std::size_t blank = head.find(' ');
  const long status = std::strtol(std::string(head.substr(0, blank)).c_str(), nullptr, 10);
  const std::string_view coding =
      blank == std::string_view::npos ? std::string_view() : head.substr(blank + 1);
  varaza::http::BodyBudget budget(kRoom);
  {
    varaza::http::AnswerBody answer(kBodyLimit, &budget);
    bool taking = answer.start(status, coding, {});
    while (taking && !body.empty()) {
      taking = answer.take(body.substr(0, kPiece));
      body.remove_prefix(std::min(kPiece, body.size()));
    }
    (void)answer.failure(taking);
    if (budget.peak() > kRoom) std::abort();
  }
  // Every block was given back: the whole room can be taken again.
  if (!budget.take(kRoom)) std::abort();
  return 0;
}
