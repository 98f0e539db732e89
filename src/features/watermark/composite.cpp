/*
 * Straight-alpha compositing of a watermark layer. apply_opacity scales only the alpha bytes.
 * composite_rows clips the layer's rectangle to the canvas and to a band of canvas rows, then
 * blends each pixel, with shortcuts for fully transparent and fully opaque source pixels.
 * composite is the band that covers every canvas row.
 */
#include "watermark/composite.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varaza::watermark {
namespace {

using imaging::RgbaImage;

// Truncates instead of rounding; for example 0.999 becomes 254, not 255.
std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::trunc(value * 255), 0.0f, 255.0f));
}

// Straight-alpha "over": the output alpha is fa + ba(1 - fa), and each colour is the
// alpha-weighted sum divided by it. For example, 0.5 over 0.5 gives alpha 0.75.
void blend_over(std::uint8_t* back, const std::uint8_t* front) {
  const float fa = front[3] / 255.0f;
  const float ba = back[3] / 255.0f;
  const float out_alpha = fa + ba - ba * fa;
  // Both pixels are fully transparent: the back pixel is left as it is, which avoids dividing by
  // zero.
  if (out_alpha == 0) return;
  for (int c = 0; c < 3; ++c) {
    const float fc = front[c] / 255.0f;
    const float bc = back[c] / 255.0f;
    back[c] = to_byte((fc * fa + bc * ba * (1 - fa)) / out_alpha);
  }
  back[3] = to_byte(out_alpha);
}

}  // namespace

void apply_opacity(RgbaImage& image, float opacity) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    // Halves round away from zero; for example 255 * 0.5 = 127.5 becomes 128.
    const float alpha = std::round(image.pixels[i] * opacity);
    image.pixels[i] = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
  }
}

void composite(RgbaImage& canvas, const RgbaImage& watermark, Offset at) {
  composite_rows(canvas, watermark, at, 0, canvas.height);
}

void composite_rows(RgbaImage& canvas, const RgbaImage& watermark, Offset at, std::uint32_t from,
                    std::uint32_t to) {
  // The watermark's rows and columns that land inside the canvas's rows [from, to).
  const std::int64_t x0 = std::max<std::int64_t>(0, -at.x);
  const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t{from} - at.y);
  // For example, at.x = 50 on a 100-wide canvas clips an 80-wide layer to x1 = 50.
  const std::int64_t x1 =
      std::min<std::int64_t>(watermark.width, std::int64_t{canvas.width} - at.x);
  const std::int64_t y1 = std::min<std::int64_t>(watermark.height, std::int64_t{to} - at.y);
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::uint8_t* front =
          watermark.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      std::uint8_t* back =
          canvas.at(static_cast<std::uint32_t>(x + at.x), static_cast<std::uint32_t>(y + at.y));
      // Alpha 0 leaves the canvas pixel alone. Alpha 255 copies the bytes exactly rather than
      // passing them through float arithmetic and truncation.
      if (front[3] == 0) continue;
      if (front[3] == 255)
        std::memcpy(back, front, 4);
      else
        blend_over(back, front);
    }
  }
}

}  // namespace varaza::watermark
