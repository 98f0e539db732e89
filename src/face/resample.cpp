#include "face/resample.hpp"

#include <algorithm>

namespace varaza::face {
namespace {

// Truncation to a 32-bit integer keeping its low byte: an extrapolated -43.75 becomes 213.
std::uint8_t blend(double a, double b, int s00, int s10, int s01, int s11) {
  const double value = (1 - b) * ((1 - a) * s00 + a * s10) + b * ((1 - a) * s01 + a * s11);
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
}

}  // namespace

void ResampleAxis::plan(int source, int destination) {
  const double ratio = static_cast<double>(source) / destination;
  first.resize(static_cast<std::size_t>(destination));
  weight.resize(static_cast<std::size_t>(destination));
  for (int d = 0; d < destination; ++d) {
    const double u = ratio * d;
    const int i = std::min(static_cast<int>(u), source - 2);
    first[static_cast<std::size_t>(d)] = i;
    weight[static_cast<std::size_t>(d)] = u - i;
  }
}

void resample_rows(GreyView source, const ResampleAxis& xs, const ResampleAxis& ys, int row_begin,
                   int row_end, std::uint8_t* destination) {
  const int width = xs.size();
  const int* first = xs.first.data();
  const double* weight = xs.weight.data();
  for (int y = row_begin; y < row_end; ++y) {
    const int j = ys.first[static_cast<std::size_t>(y)];
    const double b = ys.weight[static_cast<std::size_t>(y)];
    const std::uint8_t* top = source.pixels + static_cast<std::ptrdiff_t>(j) * source.width;
    const std::uint8_t* bottom = top + source.width;
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const int i = first[x];
      out[x] = blend(weight[x], b, top[i], top[i + 1], bottom[i], bottom[i + 1]);
    }
  }
}

void cut_patch(GreyView image, const ScoredBox& box, ResampleAxis& xs, ResampleAxis& ys,
               std::uint8_t* patch) {
  xs.plan(box.width, kWindowSize);
  ys.plan(box.height, kWindowSize);
  const bool inside = box.x >= 0 && box.y >= 0 && box.x + box.width <= image.width &&
                      box.y + box.height <= image.height;
  // Outside the image the box reads black.
  const auto pixel = [&](int x, int y) -> int {
    x += box.x;
    y += box.y;
    return inside || (x >= 0 && y >= 0 && x < image.width && y < image.height) ? image.at(x, y) : 0;
  };
  for (int y = 0; y < kWindowSize; ++y) {
    const int j = ys.first[static_cast<std::size_t>(y)];
    const double b = ys.weight[static_cast<std::size_t>(y)];
    for (int x = 0; x < kWindowSize; ++x) {
      const int i = xs.first[static_cast<std::size_t>(x)];
      patch[y * kWindowSize + x] = blend(xs.weight[static_cast<std::size_t>(x)], b, pixel(i, j),
                                         pixel(i + 1, j), pixel(i, j + 1), pixel(i + 1, j + 1));
    }
  }
}

}  // namespace varaza::face
