/*
 * Bilinear resampling of grey bytes. ResampleAxis::plan gives each destination column or row a
 * source pair and a weight. blend_rows walks the destination rows, interpolating source rows along
 * x and caching two of them, so that successive destination rows sharing a source row compute it
 * once. resample_rows feeds it a whole image. cut_patch feeds it one box, which is copied when it
 * is already window-sized, read directly when it lies inside the image, or read through a bounds
 * test otherwise.
 */
#include "face/bilinear.hpp"

#include <algorithm>
#include <cstddef>

namespace varaza::face {
namespace {

// Rows [row_begin, row_end) of the destination, reading source pixel (i, j) through `pixel`.
// Each source row is interpolated along x once and kept while the next destination row still
// needs it; `rows` holds two of them. Each value is truncated to a 32-bit integer and keeps its
// low byte, so an extrapolated -43.75 becomes 213.
template <class Pixel>
void blend_rows(const ResampleAxis& xs, const ResampleAxis& ys, int row_begin, int row_end,
                std::uint8_t* destination, std::vector<double>& rows, Pixel pixel) {
  const int width = xs.size();
  const int* first = xs.first.data();
  const double* weight = xs.weight.data();
  // Both cached rows share one buffer, so swapping the upper and lower pointers moves a row
  // between slots without copying.
  rows.resize(2 * static_cast<std::size_t>(width));
  double* upper = rows.data();
  double* lower = upper + width;
  // -1 matches no source row, so the first destination row computes both slots.
  int upper_row = -1;
  int lower_row = -1;
  const auto along_x = [&](int j, double* out) {
    for (int x = 0; x < width; ++x) {
      const int i = first[x];
      const double a = weight[x];
      out[x] = (1 - a) * pixel(i, j) + a * pixel(i + 1, j);
    }
  };
  for (int y = row_begin; y < row_end; ++y) {
    const int j = ys.first[static_cast<std::size_t>(y)];
    const double b = ys.weight[static_cast<std::size_t>(y)];
    if (upper_row != j) {
      // When j moves on by one, the old lower row becomes the upper one: j going from 4 to 5
      // reuses row 5 and computes only row 6.
      if (lower_row == j) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        along_x(j, upper);
        upper_row = j;
      }
    }
    if (lower_row != j + 1) {
      along_x(j + 1, lower);
      lower_row = j + 1;
    }
    // Rows are addressed by absolute y, so separate bands of one image written by separate calls
    // land in their own rows.
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const double value = (1 - b) * upper[x] + b * lower[x];
      out[x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
    }
  }
}

// A box of the patch's size is copied, black outside the image.
void copy_patch(GreyView image, const ScoredBox& box, std::uint8_t* patch) {
  // With box.x = -5 in a 100-pixel-wide image, x0 = 0 and x1 = 35, so each row gets 5 black bytes,
  // then 35 copied ones.
  const int x0 = std::clamp(box.x, 0, image.width);
  const int x1 = std::clamp(box.x + kWindowSize, 0, image.width);
  for (int y = 0; y < kWindowSize; ++y) {
    std::uint8_t* out = patch + y * kWindowSize;
    const int source_y = box.y + y;
    if (source_y < 0 || source_y >= image.height || x0 >= x1) {
      std::fill(out, out + kWindowSize, std::uint8_t{0});
      continue;
    }
    std::fill(out, out + (x0 - box.x), std::uint8_t{0});
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(source_y) * image.width;
    std::copy(row + x0, row + x1, out + (x0 - box.x));
    std::fill(out + (x1 - box.x), out + kWindowSize, std::uint8_t{0});
  }
}

}  // namespace

void ResampleAxis::plan(int source, int destination) {
  const double ratio = static_cast<double>(source) / destination;
  first.resize(static_cast<std::size_t>(destination));
  weight.resize(static_cast<std::size_t>(destination));
  for (int d = 0; d < destination; ++d) {
    const double u = ratio * d;
    // Capping i at source - 2 keeps i + 1 in range and lets the weight pass 1 when enlarging.
    // Going from 10 to 40 gives ratio 0.25, so d = 39 has u = 9.75, i = 8 and weight 1.75.
    const int i = std::min(static_cast<int>(u), source - 2);
    first[static_cast<std::size_t>(d)] = i;
    weight[static_cast<std::size_t>(d)] = u - i;
  }
}

void resample_rows(GreyView source, const ResampleAxis& xs, const ResampleAxis& ys, int row_begin,
                   int row_end, std::uint8_t* destination, std::vector<double>& rows) {
  const std::uint8_t* pixels = source.pixels;
  const std::ptrdiff_t stride = source.width;
  blend_rows(xs, ys, row_begin, row_end, destination, rows,
             [=](int i, int j) -> int { return pixels[j * stride + i]; });
}

void cut_patch(GreyView image, const ScoredBox& box, PatchScratch& scratch, std::uint8_t* patch) {
  if (box.width == kWindowSize && box.height == kWindowSize) {
    copy_patch(image, box, patch);
    return;
  }
  scratch.xs.plan(box.width, kWindowSize);
  scratch.ys.plan(box.height, kWindowSize);
  const ResampleAxis& xs = scratch.xs;
  const ResampleAxis& ys = scratch.ys;
  const std::ptrdiff_t stride = image.width;
  // A box inside the image reads from its top-left pixel with no bounds test; plan keeps every
  // index below the box's extent on each axis.
  if (box.x >= 0 && box.y >= 0 && box.x + box.width <= image.width &&
      box.y + box.height <= image.height) {
    const std::uint8_t* origin = image.pixels + box.y * stride + box.x;
    blend_rows(xs, ys, 0, kWindowSize, patch, scratch.rows,
               [=](int i, int j) -> int { return origin[j * stride + i]; });
    return;
  }
  // Outside the image the box reads black.
  blend_rows(xs, ys, 0, kWindowSize, patch, scratch.rows, [&](int i, int j) -> int {
    const int x = box.x + i;
    const int y = box.y + j;
    return x >= 0 && y >= 0 && x < image.width && y < image.height ? image.pixels[y * stride + x]
                                                                   : 0;
  });
}

}  // namespace varaza::face
