#pragma once
// Bodies in the content codings a service may send, made with the codec libraries.
#include <cstddef>
#include <string>
#include <string_view>

namespace varaza::testing {

// `bytes` coded as the Content-Encoding `coding` names it: "gzip", "deflate" (the zlib
// format), "br" or "zstd".
std::string encode(std::string_view coding, std::string_view bytes);

// `size` bytes holding every byte value, in an order that codes poorly (a fixed shuffle), so
// that a coded stream cut in half decodes only part of them.
std::string shuffled_bytes(std::size_t size);

}  // namespace varaza::testing
