#pragma once
// Drawing the preset's watermark onto a fitted, upright photo.
#include "error/app_error.hpp"
#include "imaging/image_format.hpp"
#include "imaging/rgba_image.hpp"
#include "watermark/face_finder.hpp"
#include "watermark/placement.hpp"
#include "watermark/watermark_preset.hpp"

namespace varaza::watermark {

// The preset's watermark as drawn on a `width` x `height` photo whose faces are `faces`:
// its layer (size and opacity applied; empty for text without glyphs) and where that
// layer's top-left corner goes. Errors: fontLoadFailed, logoUnreadable, logoEmpty.
struct PlacedWatermark {
  imaging::RgbaImage layer;
  Offset at;
};
Result<PlacedWatermark> place_preset_watermark(std::uint32_t width, std::uint32_t height,
                                               const WatermarkPreset& preset,
                                               std::vector<face::FaceBox> faces);

// Returns `photo` with the preset's text or logo composited at its position, sized to the
// preset's scale and faded by its opacity. For "auto" the faces come from `find_faces`
// (none without it, which makes "auto" behave as "random"). The font is parsed and the
// logo file read anew on every call. Errors: fontLoadFailed, logoUnreadable, logoEmpty.
Result<imaging::RgbaImage> apply_watermark(imaging::RgbaImage photo, const WatermarkPreset& preset,
                                           const FaceFinder& find_faces);

}  // namespace varaza::watermark
