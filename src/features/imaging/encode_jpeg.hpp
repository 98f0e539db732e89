#pragma once
// The JPEG files that are uploaded for a photo.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "error/app_error.hpp"
#include "imaging/rgba_image.hpp"

namespace varaza::imaging {

inline constexpr int kJpegQuality = 90;

// Baseline JPEG in memory: quality 90 with the standard tables, Y, Cb and Cr all at full
// resolution, a JFIF header with a 1:1 pixel aspect and no density unit, no other
// metadata. Alpha is ignored, not blended. Error: imageEncodeFailed with `path_text`
// (for example for a side of more than 65,500 pixels).
Result<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image, const std::string& path_text);

// encode_jpeg row band by row band, for rows that are finished one band at a time: the same
// file, byte for byte. A failure is kept and told by finish; later rows are then ignored.
struct JpegCompressor;

class JpegStream {
 public:
  JpegStream(std::uint32_t width, std::uint32_t height);
  ~JpegStream();
  JpegStream(const JpegStream&) = delete;
  JpegStream& operator=(const JpegStream&) = delete;

  // Rows [from, to) of `image`, the next ones of the file.
  void write_rows(const RgbaImage& image, std::uint32_t from, std::uint32_t to);
  // The file, once every row was written.
  Result<std::vector<std::uint8_t>> finish(const std::string& path_text);

 private:
  std::unique_ptr<JpegCompressor> compressor_;
  bool failed_ = false;
};

}  // namespace varaza::imaging
