#pragma once
// The one in-memory image of the photo pipeline: 8-bit RGBA, straight (not premultiplied)
// alpha, rows top to bottom without padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varaza::imaging {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  static constexpr std::size_t kChannels = 4;

  // A transparent black image (every channel 0).
  static RgbaImage blank(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * kChannels)};
  }
  std::size_t row_bytes() const { return std::size_t{width} * kChannels; }
  std::uint8_t* row(std::uint32_t y) { return pixels.data() + y * row_bytes(); }
  const std::uint8_t* row(std::uint32_t y) const { return pixels.data() + y * row_bytes(); }
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return row(y) + std::size_t{x} * kChannels; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return row(y) + std::size_t{x} * kChannels;
  }
};

}  // namespace varaza::imaging
