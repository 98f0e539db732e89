/*
 * Turns an RGBA image upright by copying each output pixel from a source index that moves by a
 * fixed step along each output axis, so each orientation is just a start and two strides. The copy
 * runs in bands of 64 output rows, one parallel task each. The bands write disjoint rows of the
 * new image and only read the source.
 */
#include "imaging/orientation.hpp"

#include <algorithm>
#include <cstring>

#include "runtime/runtime.hpp"

namespace varaza::imaging {
namespace {

// Where output pixel (x, y) comes from: source pixel index start + x * step_x + y * step_y.
struct SourceWalk {
  std::int64_t start;
  std::int64_t step_x;
  std::int64_t step_y;
};

// w and h are the source's sides. For rotate_90 with w=3 and h=2, output (0,0) reads index 3,
// which is source (0,1), and output (1,2) reads 3 - 3 + 2 = 2, which is source (2,0).
SourceWalk walk_for(Orientation orientation, std::int64_t w, std::int64_t h) {
  switch (orientation) {
    case Orientation::upright: return {0, 1, w};
    case Orientation::mirror_horizontal: return {w - 1, -1, w};
    case Orientation::rotate_180: return {(h - 1) * w + w - 1, -1, -w};
    case Orientation::mirror_vertical: return {(h - 1) * w, 1, -w};
    case Orientation::transpose: return {0, w, 1};
    case Orientation::rotate_90: return {(h - 1) * w, -w, 1};
    case Orientation::transverse: return {(h - 1) * w + w - 1, -w, -1};
    case Orientation::rotate_270: return {w - 1, w, -1};
  }
  return {0, 1, w};
}

}  // namespace

// Tag values 5 to 8 are exactly the four that exchange width and height, so one comparison covers
// them.
bool swaps_axes(Orientation orientation) { return orientation >= Orientation::transpose; }

RgbaImage apply_orientation(RgbaImage image, Orientation orientation) {
  if (orientation == Orientation::upright) return image;
  const bool swap = swaps_axes(orientation);
  RgbaImage out =
      RgbaImage::blank(swap ? image.height : image.width, swap ? image.width : image.height);
  const SourceWalk walk = walk_for(orientation, image.width, image.height);
  // Square tiles keep both the rows written and the columns read within the cache.
  constexpr std::uint32_t kTile = 64;
  const std::uint32_t bands = (out.height + kTile - 1) / kTile;
  runtime::parallel_for(bands, [&](std::size_t band) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(band) * kTile;
    const std::uint32_t y1 = std::min(out.height, y0 + kTile);
    for (std::uint32_t x0 = 0; x0 < out.width; x0 += kTile) {
      const std::uint32_t x1 = std::min(out.width, x0 + kTile);
      for (std::uint32_t y = y0; y < y1; ++y) {
        std::uint8_t* target = out.at(x0, y);
        // Signed 64-bit, since the negative strides walk the index down from the far end of the
        // source.
        std::int64_t source =
            walk.start + std::int64_t{x0} * walk.step_x + std::int64_t{y} * walk.step_y;
        for (std::uint32_t x = x0; x < x1; ++x, target += 4, source += walk.step_x) {
          std::memcpy(target, image.pixels.data() + source * 4, 4);
        }
      }
    }
  });
  return out;
}

}  // namespace varaza::imaging
