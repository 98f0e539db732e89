/*
 * Computes gradient features for a 40 x 40 patch. compute takes per-pixel x and y gradients,
 * splits them into eight channels by the sign of the other gradient, and accumulates each channel
 * down the columns into column_sums_. feature_vector then sums those columns over the four cells
 * of a pool rectangle and scales the 32 sums to unit length. compute must run on a patch before
 * feature_vector reads it. Each call rewrites every row except row 0, which stays zero.
 */
#include "face/surf.hpp"

#include <cmath>
#include <cstddef>

namespace varaza::face {
namespace {

struct Rect {
  int x, y, width, height;
};

// Five families of shapes (1:1, 1:2, 2:1, 2:3, 3:2), sizes growing within a family, positions
// on a 16-pixel grid in raster order.
// clang-format off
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
// clang-format on

}  // namespace

void SurfMap::compute(const std::uint8_t* patch) {
  constexpr int kLast = kWindowSize - 1;
  std::array<std::int32_t, kWindowSize> dx;
  std::array<std::int32_t, kWindowSize> dy;
  for (int y = 0; y < kWindowSize; ++y) {
    // Central differences inside, twice the one-sided difference at the first and last pixel.
    const std::uint8_t* row = patch + y * kWindowSize;
    const std::uint8_t* up = y == 0 ? row : row - kWindowSize;
    const std::uint8_t* down = y == kLast ? row : row + kWindowSize;
    // A one-sided difference spans one pixel instead of two, so doubling it keeps edge values on
    // the same scale as central ones.
    const int y_scale = y == 0 || y == kLast ? 2 : 1;
    dx[0] = 2 * (row[1] - row[0]);
    for (int x = 1; x < kLast; ++x) dx[x] = row[x + 1] - row[x - 1];
    dx[kLast] = 2 * (row[kLast] - row[kLast - 1]);
    for (int x = 0; x < kWindowSize; ++x) dy[x] = y_scale * (down[x] - up[x]);

    // Row y + 1 is row y plus this patch row, so after the loop row r holds the sum over patch
    // rows 0 to r - 1.
    const std::int32_t* above = column_sums_.data() + static_cast<std::ptrdiff_t>(y) * kRow;
    std::int32_t* out = column_sums_.data() + static_cast<std::ptrdiff_t>(y + 1) * kRow;
    for (int x = 0; x < kWindowSize; ++x) {
      const int gx = dx[x];
      const int gy = dy[x];
      const int ax = gx < 0 ? -gx : gx;
      const int ay = gy < 0 ? -gy : gy;
      // The x gradient split by the sign of the y gradient, then the y gradient by that of x.
      out[0 * kWindowSize + x] = above[0 * kWindowSize + x] + (gy >= 0 ? gx : 0);
      // Channels 1, 3, 5 and 7 take absolute values. Opposite gradients in a cell therefore add up
      // there, while they cancel in channels 0, 2, 4 and 6.
      out[1 * kWindowSize + x] = above[1 * kWindowSize + x] + (gy >= 0 ? ax : 0);
      out[2 * kWindowSize + x] = above[2 * kWindowSize + x] + (gy < 0 ? gx : 0);
      out[3 * kWindowSize + x] = above[3 * kWindowSize + x] + (gy < 0 ? ax : 0);
      out[4 * kWindowSize + x] = above[4 * kWindowSize + x] + (gx >= 0 ? gy : 0);
      out[5 * kWindowSize + x] = above[5 * kWindowSize + x] + (gx >= 0 ? ay : 0);
      out[6 * kWindowSize + x] = above[6 * kWindowSize + x] + (gx < 0 ? gy : 0);
      out[7 * kWindowSize + x] = above[7 * kWindowSize + x] + (gx < 0 ? ay : 0);
    }
  }
}

void SurfMap::feature_vector(int feature, float* out) const {
  const Rect& rect = kPool[static_cast<std::size_t>(feature)];
  // Every pool size is even, so the two cells split each side exactly; for example, 18 splits into
  // two cells of 9.
  const int cell_width = rect.width / 2;
  const int cell_height = rect.height / 2;
  std::array<std::int32_t, kSurfFeatureLength> sums{};
  std::int64_t squares = 0;
  for (int cell = 0; cell < 4; ++cell) {
    const int x0 = rect.x + (cell % 2) * cell_width;
    const int y0 = rect.y + (cell / 2) * cell_height;
    const std::int32_t* top = column_sums_.data() + static_cast<std::ptrdiff_t>(y0) * kRow + x0;
    // A cell's column sums are the prefix row cell_height rows down minus the top prefix row. For
    // example, a cell starting at row 16 with height 8 uses rows 24 and 16.
    const std::int32_t* bottom = top + static_cast<std::ptrdiff_t>(cell_height) * kRow;
    for (int c = 0; c < kChannels; ++c) {
      std::int32_t sum = 0;
      for (int x = 0; x < cell_width; ++x)
        sum += bottom[c * kWindowSize + x] - top[c * kWindowSize + x];
      sums[static_cast<std::size_t>(cell * kChannels + c)] = sum;
      // Gradients reach 510 at the patch edges, so a 20 x 20 cell can sum to 204000, whose square
      // does not fit in 32 bits.
      squares += std::int64_t{sum} * sum;
    }
  }
  // A rectangle with no gradient gives an all-zero vector instead of dividing by zero.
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
