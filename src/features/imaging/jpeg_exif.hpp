#pragma once
// A JPEG's EXIF block, read from its APP1 markers by a marker processor of our own instead
// of libjpeg's marker list, which would keep every APP1 whole and walk the list to append
// each: a file of many markers would cost time and memory by their number.
#include <array>
#include <cstdint>
#include <span>

#include "imaging/jpeg_error.hpp"
#include "imaging/orientation.hpp"

namespace varaza::imaging {

// The first APP1 block of a file that starts with "Exif\0\0", at most kExifBytesKept bytes.
struct JpegExif {
  std::array<std::uint8_t, kExifBytesKept> bytes;
  std::uint32_t size = 0;  // none found while 0

  std::span<const std::uint8_t> block() const { return {bytes.data(), size}; }
};

// Makes libjpeg hand every APP1 marker of `info` to our processor: the first Exif block is
// kept in `exif`, every other APP1 skipped unread through the source's skip_input_data.
// Nothing goes into `info.marker_list`. `exif` must outlive the reading of the header; the
// processor finds it through `info.client_data`.
void keep_first_exif(jpeg_decompress_struct& info, JpegExif& exif);

}  // namespace varaza::imaging
