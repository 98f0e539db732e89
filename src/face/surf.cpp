/*
 * Builds an integral image over eight gradient channels of a kWindowSize square patch. It then
 * reads from it, for any rectangle of a fixed pool, the channel sums of the rectangle's four
 * quadrant cells, normalised to unit length. compute must run on a patch before feature_vector,
 * and it rewrites every sum except the leading zero row and column. Reading a rectangle costs four
 * corner lookups per cell, whatever the rectangle's size.
 */
#include "face/surf.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace varaza::face {
namespace {

// Every pool width and height is even, so the halves taken in feature_vector split them exactly,
// and each rectangle stays within the patch.
struct Rect {
  int x, y, width, height;
};

// Five families of shapes (1:1, 1:2, 2:1, 2:3, 3:2), sizes growing within a family, positions
// on a 16-pixel grid in raster order.
constexpr std::array<Rect, kSurfPoolSize> kPool{{
    {0, 0, 16, 16},  {16, 0, 16, 16}, {0, 16, 16, 16}, {16, 16, 16, 16},
    {0, 0, 18, 18},  {16, 0, 18, 18}, {0, 16, 18, 18}, {16, 16, 18, 18},
    {0, 0, 20, 20},  {16, 0, 20, 20}, {0, 16, 20, 20}, {16, 16, 20, 20},
    {0, 0, 22, 22},  {16, 0, 22, 22}, {0, 16, 22, 22}, {16, 16, 22, 22},
    {0, 0, 24, 24},  {16, 0, 24, 24}, {0, 16, 24, 24}, {16, 16, 24, 24},
    {0, 0, 26, 26},  {0, 0, 28, 28},  {0, 0, 30, 30},  {0, 0, 32, 32},
    {0, 0, 34, 34},  {0, 0, 36, 36},  {0, 0, 38, 38},  {0, 0, 40, 40},
    {0, 0, 16, 32},  {16, 0, 16, 32}, {0, 0, 18, 36},  {16, 0, 18, 36},
    {0, 0, 20, 40},  {16, 0, 20, 40},
    {0, 0, 32, 16},  {0, 16, 32, 16}, {0, 0, 36, 18},  {0, 16, 36, 18},
    {0, 0, 40, 20},  {0, 16, 40, 20},
    {0, 0, 16, 24},  {16, 0, 16, 24}, {0, 16, 16, 24}, {16, 16, 16, 24},
    {0, 0, 20, 30},  {16, 0, 20, 30}, {0, 0, 24, 36},  {16, 0, 24, 36},
    {0, 0, 24, 16},  {16, 0, 24, 16}, {0, 16, 24, 16}, {16, 16, 24, 16},
    {0, 0, 30, 20},  {0, 16, 30, 20}, {0, 0, 36, 24},  {0, 16, 36, 24},
}};

// Four 32-bit lanes; GCC and Clang map these onto the processor's vector registers.
using Lanes = std::int32_t __attribute__((vector_size(16)));

// Central differences inside, twice the one-sided difference at the first and last position.
int gradient(const std::uint8_t* p, int i, int step) {
  // At an edge the one-sided difference is doubled to match the two-pixel span of a central
  // difference, e.g. p[0] = 10 and p[1] = 14 give 8.
  if (i == 0) return 2 * (p[step] - p[0]);
  if (i == kWindowSize - 1) return 2 * (p[0] - p[-step]);
  return p[step] - p[-step];
}

}  // namespace

void SurfMap::compute(const std::uint8_t* patch) {
  static_assert(kChannels == 8, "two sets of four lanes");
  for (int y = 0; y < kWindowSize; ++y) {
    // Running sums along the row: channels 0-3 (x gradient split by the sign of the y
    // gradient) and 4-7 (y gradient split by the sign of the x gradient).
    Lanes by_dy = {0, 0, 0, 0};
    Lanes by_dx = {0, 0, 0, 0};
    // Row y + 1 of the integral. Row 0 and column 0 are never written, so they stay at the zeros
    // from initialisation.
    std::int32_t* out = integral_.data() + static_cast<std::ptrdiff_t>(y + 1) * kSide * kChannels;
    const std::int32_t* above = out - kSide * kChannels;
    for (int x = 0; x < kWindowSize; ++x) {
      const std::uint8_t* p = patch + y * kWindowSize + x;
      const int dx = gradient(p, x, 1);
      const int dy = gradient(p, y, kWindowSize);
      // -1 (all bits set) when the gradient is non-negative, else 0. ANDing with a mask selects
      // the lanes to add into.
      const int dy_up = dy >= 0 ? -1 : 0;
      const int dx_up = dx >= 0 ? -1 : 0;
      const int abs_dx = dx < 0 ? -dx : dx;
      const int abs_dy = dy < 0 ? -dy : dy;
      const Lanes x_values = {dx, abs_dx, dx, abs_dx};
      const Lanes y_values = {dy, abs_dy, dy, abs_dy};
      // For example, dx = -3 and dy = 5 add {-3, 3, 0, 0} here: dy >= 0 selects lanes 0 and 1.
      by_dy += x_values & Lanes{dy_up, dy_up, ~dy_up, ~dy_up};
      // With the same values dx < 0, so {0, 0, 5, 5} goes into lanes 2 and 3.
      by_dx += y_values & Lanes{dx_up, dx_up, ~dx_up, ~dx_up};
      const int at = (x + 1) * kChannels;
      Lanes low, high;
      // memcpy loads lanes from the int32 array without relying on its vector alignment.
      std::memcpy(&low, above + at, sizeof low);
      std::memcpy(&high, above + at + 4, sizeof high);
      // The integral at (x, y) is the value above it plus this row's running sum up to x.
      low += by_dy;
      high += by_dx;
      std::memcpy(out + at, &low, sizeof low);
      std::memcpy(out + at + 4, &high, sizeof high);
    }
  }
}

void SurfMap::feature_vector(int feature, float* out) const {
  const Rect& rect = kPool[static_cast<std::size_t>(feature)];
  // Each rectangle is split into a 2 x 2 grid of cells, visited left to right, then top to bottom.
  const int cell_width = rect.width / 2;
  const int cell_height = rect.height / 2;
  const auto corner = [&](int x, int y) {
    return integral_.data() + (static_cast<std::ptrdiff_t>(y) * kSide + x) * kChannels;
  };
  std::array<std::int32_t, kSurfFeatureLength> sums{};
  std::int64_t squares = 0;
  for (int cell = 0; cell < 4; ++cell) {
    const int x0 = rect.x + (cell % 2) * cell_width;
    const int y0 = rect.y + (cell / 2) * cell_height;
    const std::int32_t* a = corner(x0, y0);
    const std::int32_t* b = corner(x0 + cell_width, y0);
    const std::int32_t* c = corner(x0, y0 + cell_height);
    const std::int32_t* d = corner(x0 + cell_width, y0 + cell_height);
    for (int k = 0; k < kChannels; ++k) {
      // The usual four-corner sum of the integral gives the total over one cell. The sums are
      // stored cell-major, eight channels per cell.
      const std::int32_t sum = d[k] - b[k] - c[k] + a[k];
      sums[static_cast<std::size_t>(cell * kChannels + k)] = sum;
      // Squares are accumulated in 64 bits so large sums cannot overflow.
      squares += std::int64_t{sum} * sum;
    }
  }
  // All-zero sums, as in a flat region, give a zero vector instead of a division by zero.
  if (squares == 0) {
    for (int i = 0; i < kSurfFeatureLength; ++i) out[i] = 0;
    return;
  }
  const float norm = static_cast<float>(std::sqrt(static_cast<double>(squares)));
  for (int i = 0; i < kSurfFeatureLength; ++i) {
    out[i] = static_cast<float>(sums[static_cast<std::size_t>(i)]) / norm;
  }
}

}  // namespace varaza::face
