#pragma once
// Which decoder reads a file, and how large a decoded image may be.
#include <cstdint>
#include <string>
#include <string_view>

#include "result/expected.hpp"

namespace varaza::imaging {

enum class ImageFormat { jpeg, png, webp, tiff };

// The format named by the extension of the path's file name, compared without regard to
// ASCII case; the file's content is never consulted. The error is the text to show.
Expected<ImageFormat, std::string> format_for_path(std::string_view path);

// Memory one decoded image may take in its own sample layout (512 MiB).
inline constexpr std::uint64_t kDecodedSizeLimit = 536'870'912;

// Refuses, before anything is allocated, an image whose samples in the file's own layout
// (`bytes_per_pixel`) would exceed kDecodedSizeLimit.
Expected<void, std::string> check_decoded_size(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t bytes_per_pixel);

// Refuses, with check_decoded_size's text, a `width` x `height` image whose decoding and
// fitting would allocate `bytes`, more than kDecodedSizeLimit, in buffers that
// check_decoded_size does not count.
Expected<void, std::string> check_working_size(std::uint32_t width, std::uint32_t height,
                                               std::uint64_t bytes);

}  // namespace varaza::imaging
