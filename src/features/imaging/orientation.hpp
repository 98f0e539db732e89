#pragma once
// EXIF orientation: how the stored pixels must be turned to stand upright.
#include <cstdint>
#include <span>

#include "imaging/rgba_image.hpp"

namespace varaza::imaging {

// The eight values of the EXIF Orientation tag, named by what makes the image upright.
enum class Orientation : std::uint8_t {
  upright = 1,
  mirror_horizontal = 2,
  rotate_180 = 3,
  mirror_vertical = 4,
  transpose = 5,   // mirror horizontally, then rotate 270 degrees clockwise
  rotate_90 = 6,   // rotate 90 degrees clockwise
  transverse = 7,  // mirror horizontally, then rotate 90 degrees clockwise
  rotate_270 = 8,  // rotate 270 degrees clockwise
};

// A tag value 1 to 8 as its orientation; anything else counts as upright.
Orientation orientation_from_tag(std::uint32_t value);

// The Orientation tag (274) of the first image directory of an EXIF block: a TIFF
// structure, optionally preceded by "Exif\0\0". Upright when absent, unreadable or unknown.
Orientation exif_orientation(std::span<const std::uint8_t> exif);
// The most of an EXIF block a decoder need keep for it: the orientation sits in the first
// image directory, near the block's start.
inline constexpr std::uint32_t kExifBytesKept = 1 << 16;

// Whether the orientation exchanges width and height.
bool swaps_axes(Orientation orientation);

// The image turned upright.
RgbaImage apply_orientation(RgbaImage image, Orientation orientation);

}  // namespace varaza::imaging
