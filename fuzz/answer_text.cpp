// An answer body decoded to text by its Content-Type: the input's first line is the
// header's value, the rest the body. Whatever the bytes, the text is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http_client/http_client.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view content_type = input.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  if (!varaza::is_valid_utf8(varaza::http::decode_text(body, content_type))) std::abort();
  return 0;
}
