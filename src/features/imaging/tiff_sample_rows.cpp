#include "imaging/tiff_sample_rows.hpp"

#include <bit>
#include <cstring>

namespace varaza::imaging {
namespace {

float load_float32(const std::uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::uint16_t load_uint16(const std::uint8_t* at) {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

float load_float16(const std::uint8_t* at) { return half_to_float(load_uint16(at)); }

std::uint8_t unit_to_byte(float value) {
  if (!(value > 0.0f)) return 0;  // NaN too
  if (value >= 1.0f) return 255;
  // A float times 255 is exact in a double, so this rounds the true product (halves up).
  return static_cast<std::uint8_t>(static_cast<double>(value) * 255.0 + 0.5);
}

// libtiff's RGBA interface brings 16-bit samples to 8 bits this way.
unsigned sixteen_to_eight(std::uint16_t value) { return (value + 128u) / 257u; }

template <float (*load)(const std::uint8_t*)>
void convert_unit_row(const SampleRowFormat& format, const SampleRow& row, std::uint32_t width,
                      std::uint8_t* rgba) {
  const bool grey = format.colour_channels == 1;
  for (std::uint32_t x = 0; x < width; ++x, rgba += 4) {
    const std::size_t at = x * row.stride;
    rgba[0] = unit_to_byte(load(row.channel[0] + at));
    rgba[1] = grey ? rgba[0] : unit_to_byte(load(row.channel[1] + at));
    rgba[2] = grey ? rgba[0] : unit_to_byte(load(row.channel[2] + at));
    rgba[3] = format.alpha ? unit_to_byte(load(row.channel[format.colour_channels] + at)) : 255;
  }
}

// The crude conversion of libtiff's RGBA interface (each ink's absence times black's,
// over 255, truncated); extra samples, alpha among them, are ignored there too.
void convert_cmyk_row(const SampleRow& row, std::uint32_t width, std::uint8_t* rgba) {
  for (std::uint32_t x = 0; x < width; ++x, rgba += 4) {
    const std::size_t at = x * row.stride;
    const unsigned white = 255 - sixteen_to_eight(load_uint16(row.channel[3] + at));
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = sixteen_to_eight(load_uint16(row.channel[c] + at));
      rgba[c] = static_cast<std::uint8_t>(white * (255 - ink) / 255);
    }
    rgba[3] = 255;
  }
}

}  // namespace

float half_to_float(std::uint16_t bits) {
  const std::uint32_t sign = std::uint32_t{bits & 0x8000u} << 16;
  const std::uint32_t exponent = (bits >> 10) & 0x1Fu;
  const std::uint32_t fraction = bits & 0x3FFu;
  if (exponent == 0) {
    // Zero or subnormal: the fraction counts units of 2^-24, which a float holds exactly.
    const float magnitude = static_cast<float>(fraction) * 0x1p-24f;
    return sign ? -magnitude : magnitude;
  }
  // Normal, infinite or NaN: the same fraction, the exponent's bias moved from 15 to 127.
  const std::uint32_t float_exponent = exponent == 0x1F ? 0xFF : exponent + 112;
  return std::bit_cast<float>(sign | float_exponent << 23 | fraction << 13);
}

void convert_sample_row(const SampleRowFormat& format, const SampleRow& row, std::uint32_t width,
                        std::uint8_t* rgba) {
  switch (format.samples) {
    case TiffSamples::float16: return convert_unit_row<load_float16>(format, row, width, rgba);
    case TiffSamples::float32: return convert_unit_row<load_float32>(format, row, width, rgba);
    case TiffSamples::cmyk16: return convert_cmyk_row(row, width, rgba);
  }
}

}  // namespace varaza::imaging
