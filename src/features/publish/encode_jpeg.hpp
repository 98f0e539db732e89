#pragma once
// The JPEG files that are uploaded for a photo.
#include <cstdint>
#include <string>
#include <vector>

#include "error/app_error.hpp"
#include "imaging/rgba_image.hpp"

namespace varaza {

inline constexpr int kJpegQuality = 90;

// Baseline JPEG in memory: quality 90 with the standard tables, Y, Cb and Cr all at full
// resolution, a JFIF header with a 1:1 pixel aspect and no density unit, no other
// metadata. Alpha is ignored, not blended. Error: imageEncodeFailed with `path_text`
// (for example for a side of more than 65,500 pixels).
Result<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image, const std::string& path_text);

}  // namespace varaza
