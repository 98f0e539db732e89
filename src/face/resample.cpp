/*
 * Resamples greyscale images bilinearly. ResampleAxis::plan precomputes, for one axis, each
 * destination position's left source index and its fractional weight. The blend routines then mix
 * four neighbours using an x plan and a y plan, so both plans must be made before blending.
 * resample_rows takes a row range, so the rows of one image can be split between callers.
 * cut_patch scales a box of an image to a kWindowSize square and reads black outside the image.
 */
#include "face/resample.hpp"

#include <algorithm>
#include <cstddef>

namespace varaza::face {
namespace {

// Rows [row_begin, row_end) of the destination, reading source pixel (i, j) through `pixel`.
// Each value is truncated to a 32-bit integer and keeps its low byte, so an extrapolated
// -43.75 becomes 213.
template <class Pixel>
void blend_rows(const ResampleAxis& xs, const ResampleAxis& ys, int row_begin, int row_end,
                std::uint8_t* destination, Pixel pixel) {
  // The output width is the number of planned columns, and rows are written packed at that width.
  const int width = xs.size();
  const int* first = xs.first.data();
  const double* weight = xs.weight.data();
  for (int y = row_begin; y < row_end; ++y) {
    const int j = ys.first[static_cast<std::size_t>(y)];
    const double b = ys.weight[static_cast<std::size_t>(y)];
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const int i = first[x];
      const double a = weight[x];
      // Bilinear blend. For example, with a = 0.25, b = 0 and neighbours 100 and 200 the value is
      // 125.
      const double value = (1 - b) * ((1 - a) * pixel(i, j) + a * pixel(i + 1, j)) +
                           b * ((1 - a) * pixel(i, j + 1) + a * pixel(i + 1, j + 1));
      // The cast to int32 truncates toward zero before the low byte is kept.
      out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
    }
  }
}

}  // namespace

void ResampleAxis::plan(int source, int destination) {
  // For example, source 80 and destination 40 give a ratio of 2, so d = 39 reads from u = 78.
  const double ratio = static_cast<double>(source) / destination;
  first.resize(static_cast<std::size_t>(destination));
  weight.resize(static_cast<std::size_t>(destination));
  for (int d = 0; d < destination; ++d) {
    const double u = ratio * d;
    // The clamp keeps i + 1 below source when source is at least 2. Near the far edge the weight
    // can then exceed 1: source 10 and destination 20 give, at d = 19, u = 9.5, i = 8 and weight
    // 1.5, which extrapolates.
    const int i = std::min(static_cast<int>(u), source - 2);
    first[static_cast<std::size_t>(d)] = i;
    weight[static_cast<std::size_t>(d)] = u - i;
  }
}

void resample_rows(GreyView source, const ResampleAxis& xs, const ResampleAxis& ys, int row_begin,
                   int row_end, std::uint8_t* destination) {
  const std::uint8_t* pixels = source.pixels;
  // The stride equals the width, so source rows must be packed with no padding.
  const std::ptrdiff_t stride = source.width;
  blend_rows(xs, ys, row_begin, row_end, destination,
             [=](int i, int j) -> int { return pixels[j * stride + i]; });
}

void cut_patch(GreyView image, const ScoredBox& box, ResampleAxis& xs, ResampleAxis& ys,
               std::uint8_t* patch) {
  xs.plan(box.width, kWindowSize);
  ys.plan(box.height, kWindowSize);
  const std::ptrdiff_t stride = image.width;
  // When the whole box lies inside the image, pixels are read directly from the box's corner with
  // no per-pixel bounds checks.
  if (box.x >= 0 && box.y >= 0 && box.x + box.width <= image.width && box.y + box.height <= image.height) {
    const std::uint8_t* origin = image.pixels + box.y * stride + box.x;
    blend_rows(xs, ys, 0, kWindowSize, patch, [=](int i, int j) -> int { return origin[j * stride + i]; });
    return;
  }
  // Outside the image the box reads black.
  blend_rows(xs, ys, 0, kWindowSize, patch, [&](int i, int j) -> int {
    const int x = box.x + i;
    const int y = box.y + j;
    // Each sample is checked against the image, and samples outside it read as 0.
    return x >= 0 && y >= 0 && x < image.width && y < image.height ? image.pixels[y * stride + x] : 0;
  });
}

}  // namespace varaza::face
