#pragma once
// Rows of TIFF samples that libtiff's RGBA interface cannot convert, turned into 8-bit RGBA:
// floating-point grey or RGB (each value clamped to 0..1, times 255, rounded; NaN as 0) and
// 16-bit CMYK (brought to 8 bits and converted as libtiff's RGBA interface converts 8-bit
// CMYK, so both depths of one picture give the same pixels).
#include <cstddef>
#include <cstdint>

namespace varaza::imaging {

// An IEEE 754 binary16 value, exactly.
float half_to_float(std::uint16_t bits);

enum class TiffSamples { float16, float32, cmyk16 };

struct SampleRowFormat {
  TiffSamples samples = TiffSamples::float32;
  int colour_channels = 3;  // 1 grey, 3 RGB, 4 CMYK
  bool alpha = false;       // one more channel after the colour (floating point only)
};

// Where one row's samples are: channel c (the colour channels, then alpha) of pixel x
// starts at channel[c] + x * stride, in the machine's byte order.
struct SampleRow {
  static constexpr int kMostChannels = 5;
  const std::uint8_t* channel[kMostChannels] = {};
  std::size_t stride = 0;
};

// Writes `width` RGBA pixels of `row` to `rgba`.
void convert_sample_row(const SampleRowFormat& format, const SampleRow& row, std::uint32_t width,
                        std::uint8_t* rgba);

}  // namespace varaza::imaging
