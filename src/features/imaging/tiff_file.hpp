#pragma once
// A TIFF opened through libtiff on a ByteSource, read only where libtiff asks, with the
// first error libtiff or the source reported kept as text, and its header's record. Shared
// by the TIFF readers.
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"
#include "imaging/tiff_directory.hpp"

namespace varaza::imaging {

// The first directory's tags that choose a TIFF's reader and shape its reading, each tag
// the file leaves out at libtiff's own default.
struct TiffHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples_per_pixel = 1;
  std::uint16_t bits_per_sample = 1;
  std::uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::optional<std::uint16_t> photometric;  // libtiff has no default for it
  std::uint16_t planar_config = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t ink_set = INKSET_CMYK;
  bool tiled = false;
  std::uint32_t tile_width = 0;  // of a tiled file
  std::uint32_t tile_length = 0;
  std::uint32_t rows_per_strip = 0;  // of a file in strips
  std::uint32_t striles = 0;         // the strips or tiles of every plane
  std::vector<std::uint16_t> extra_samples;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;

  bool separate_planes() const { return planar_config == PLANARCONFIG_SEPARATE; }
  // The rows of a strip or of a tile, at least one and at most the image's height: how
  // many rows a reader decodes together.
  std::uint32_t rows_per_block() const;
  // Bytes per pixel of the image's samples in the file's own layout, a sub-byte sample
  // counted as a byte: what the decoded-size limit counts.
  std::uint32_t pixel_bytes() const;
};

// a * b, or UINT64_MAX where that would not fit: sizes a file declares, summed safely.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b);

// What a reader holding `held` bytes (saturated) in the file's own layout, and `besides`
// bytes more, holds beyond one copy of the image's samples (which the decoded-size limit
// bounds): tiles past the image's right edge, a buffer for each of more planes than the
// file has, libtiff's arrays of the strips' or tiles' places. The rest of decoding and
// fitting counts it; refused when it alone passes the limit.
Expected<std::uint64_t, std::string> held_beyond_samples(const TiffHeader& header,
                                                         std::uint64_t held, std::uint64_t besides);

class TiffFile {
 public:
  // Reads the first directory, leaving the strips' or tiles' offsets and byte counts unread
  // until the first strip or tile is; `source` must outlive the file. The data of the tags
  // that do not shape the decoding is passed over unread where it would be large. The
  // error is libtiff's text, or ours for tags whose data passes what decoding takes.
  static Expected<std::unique_ptr<TiffFile>, std::string> open(const ByteSource& source);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  TIFF* tiff() const { return tiff_; }
  const ByteSource& source() const { return source_; }
  const TiffHeader& header() const { return header_; }
  // The first directory as the file lays it out, when it does so plainly.
  const std::optional<TiffDirectory>& directory() const { return directory_; }
  // Whether libtiff or the source has reported an error so far.
  bool failed() const { return !error_.empty(); }
  // The first error reported, or `fallback` when none was.
  std::string error_or(const char* fallback) const;

 private:
  explicit TiffFile(const ByteSource& source) : source_(source) {}
  // Puts what libtiff is to read of the directory over `length` bytes read from `at`.
  void show_directory_read(std::uint64_t at, std::uint8_t* bytes, std::size_t length) const;

  friend struct TiffCallbacks;
  const ByteSource& source_;
  std::uint64_t position_ = 0;
  std::optional<TiffDirectory> directory_;
  // What libtiff reads of the directory in place of the file's bytes, and where.
  std::vector<std::uint8_t> directory_read_;
  std::string error_;
  TIFF* tiff_ = nullptr;
  TiffHeader header_;
};

}  // namespace varaza::imaging
