#include "imaging/jpeg_exif.hpp"

#include <jerror.h>

#include <algorithm>
#include <cstring>

namespace varaza::imaging {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// Copies the next `count` bytes of the file into `out`. The sources the decoder gives
// libjpeg never suspend: they either fill their buffer or leave through the error trap.
void read_bytes(j_decompress_ptr info, std::uint8_t* out, std::size_t count) {
  jpeg_source_mgr& source = *info->src;
  while (count > 0) {
    if (source.bytes_in_buffer == 0 && !source.fill_input_buffer(info)) {
      ERREXIT(info, JERR_CANT_SUSPEND);
    }
    const std::size_t piece = std::min(count, source.bytes_in_buffer);
    std::memcpy(out, source.next_input_byte, piece);
    source.next_input_byte += piece;
    source.bytes_in_buffer -= piece;
    out += piece, count -= piece;
  }
}

boolean read_app1(j_decompress_ptr info) {
  auto& exif = *static_cast<JpegExif*>(info->client_data);
  std::uint8_t length_bytes[2];
  read_bytes(info, length_bytes, 2);
  // The length counts its own two bytes; like libjpeg, a shorter one counts as no data.
  const long length = std::max(0, (length_bytes[0] << 8 | length_bytes[1]) - 2);
  long read = 0;
  if (exif.size == 0 && length >= static_cast<long>(sizeof kExifHeader)) {
    read_bytes(info, exif.bytes.data(), sizeof kExifHeader);
    read = sizeof kExifHeader;
    if (std::memcmp(exif.bytes.data(), kExifHeader, sizeof kExifHeader) == 0) {
      const auto kept = std::min<long>(length, kExifBytesKept);
      read_bytes(info, exif.bytes.data() + read, static_cast<std::size_t>(kept - read));
      read = kept;
      exif.size = static_cast<std::uint32_t>(kept);
    }
  }
  if (length > read) info->src->skip_input_data(info, length - read);
  return TRUE;
}

}  // namespace

void keep_first_exif(jpeg_decompress_struct& info, JpegExif& exif) {
  exif.size = 0;
  info.client_data = &exif;
  jpeg_set_marker_processor(&info, kApp1, read_app1);
}

}  // namespace varaza::imaging
