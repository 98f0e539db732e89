#pragma once
// Where the watermark's top-left corner goes on the photo.
#include <cstdint>
#include <functional>
#include <vector>

#include "face/face.hpp"
#include "watermark/watermark_preset.hpp"

namespace varaza::watermark {

struct Offset {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const Offset&) const = default;
};

// A uniform draw from the inclusive range [low, high].
using OffsetDraw = std::function<std::int64_t(std::int64_t low, std::int64_t high)>;

// A random spot inside the margins, drawn x then y, that overlaps the faces as little as
// possible: with faces, up to 60 draws, the first of the cheapest kept, a draw that
// touches no face taken at once. Where the watermark does not fit between the margins
// its offset is the margin. Draws from the thread's generator, seeded by the system.
Offset pick_auto_offset(const std::vector<face::FaceBox>& faces, std::uint32_t photo_width,
                        std::uint32_t photo_height, std::uint32_t watermark_width,
                        std::uint32_t watermark_height, std::int64_t margin);
// The same with the draws taken from `draw`.
Offset pick_auto_offset(const std::vector<face::FaceBox>& faces, std::uint32_t photo_width,
                        std::uint32_t photo_height, std::uint32_t watermark_width,
                        std::uint32_t watermark_height, std::int64_t margin,
                        const OffsetDraw& draw);

// The offset for `position`: the corners keep `margin` from both edges, "center" ignores
// it (truncating towards zero), "random" is pick_auto_offset without faces and "auto"
// with `faces`. Offsets may be negative or run past the photo; nothing is clamped.
Offset place_watermark(WatermarkPosition position, std::uint32_t photo_width,
                       std::uint32_t photo_height, std::uint32_t watermark_width,
                       std::uint32_t watermark_height, std::int64_t margin,
                       const std::vector<face::FaceBox>& faces);

}  // namespace varaza::watermark
