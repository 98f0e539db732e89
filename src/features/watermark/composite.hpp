#pragma once
// Opacity and source-over compositing of a watermark layer, straight alpha.
#include "imaging/rgba_image.hpp"
#include "watermark/placement.hpp"

namespace varaza::watermark {

// Every pixel's alpha becomes round(alpha * opacity), halves away from zero, clamped to
// 0-255; colour is left as it is.
void apply_opacity(RgbaImage& image, float opacity);

// Draws `watermark` over `canvas` with its top-left corner at `at`; what falls outside
// the canvas is clipped. Alpha 0 keeps the canvas pixel, 255 replaces it; between, the
// straight-alpha "over" blend in floats, truncated back to bytes.
void composite(RgbaImage& canvas, const RgbaImage& watermark, Offset at);
// The same for canvas rows [from, to) only, so that a photo can be watermarked band by band
// as its rows are finished.
void composite_rows(RgbaImage& canvas, const RgbaImage& watermark, Offset at, std::uint32_t from,
                    std::uint32_t to);

}  // namespace varaza::watermark
