#pragma once
// The decoder of each format (see decode.hpp for the contract they share).
#include "imaging/decode.hpp"

namespace varaza::imaging {

Expected<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes);
Expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes);
Expected<DecodedImage, std::string> decode_webp(std::span<const std::uint8_t> bytes);
Expected<DecodedImage, std::string> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace varaza::imaging
