#pragma once
// One photo of the source folder turned into the two JPEG files uploaded for it.
#include <cstdint>
#include <string>
#include <vector>

#include "error/app_error.hpp"
#include "text/file_name.hpp"
#include "watermark/face_finder.hpp"
#include "watermark/watermark_preset.hpp"

namespace varaza::publish {

inline constexpr std::uint32_t kThumbnailSize = 480;

struct EncodedPhoto {
  std::vector<std::uint8_t> photo;      // fitted to the preset's maxDimension, watermarked
  std::vector<std::uint8_t> thumbnail;  // the watermarked photo fitted to 480 pixels
};

// Reads the file at `os_path` (an ImageEntry's os_path), decodes it by its extension,
// turns it upright, fits it to preset.maxDimension, draws the watermark (faces from
// `find_faces` for "auto") and encodes the photo and its thumbnail. Nothing is written to
// disk. Errors carry the path as text: imageDecodeFailed, imageEncodeFailed, and
// apply_watermark's fontLoadFailed, logoUnreadable, logoEmpty unchanged.
Result<EncodedPhoto> process_and_encode(const FilePath& os_path,
                                        const watermark::WatermarkPreset& preset,
                                        const watermark::FaceFinder& find_faces);

}  // namespace varaza::publish
