#pragma once
// Row-by-row JPEG decoding into RGBA, for the decoders and for streamed resizing.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/jpeg_error.hpp"
#include "imaging/orientation.hpp"

namespace varaza::imaging {

class JpegReader {
 public:
  JpegReader();
  ~JpegReader();
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  // Reads the header and the EXIF orientation (APP1) of the JPEG in `bytes`, which must
  // outlive the reader, checks the decoded-size limit and starts decompressing. The error
  // is the library's message.
  Expected<void, std::string> open(std::span<const std::uint8_t> bytes);

  std::uint32_t width() const { return info_.output_width; }
  std::uint32_t height() const { return info_.output_height; }
  Orientation orientation() const { return orientation_; }

  // Decodes the next `count` rows (grey, colour or CMYK, all as opaque RGBA) into `rows`.
  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count);

 private:
  void convert_cmyk(std::uint8_t* pixels, std::size_t count) const;

  jpeg_decompress_struct info_;
  JpegErrorTrap trap_;
  Orientation orientation_ = Orientation::upright;
  bool cmyk_ = false;
  std::vector<JSAMPROW> row_pointers_;
};

}  // namespace varaza::imaging
