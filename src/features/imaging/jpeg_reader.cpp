/*
 * Decodes a JPEG held in memory row by row into RGBA through libjpeg. open reads the header with
 * APP1 markers saved, takes the orientation from the first Exif marker, chooses RGBA or CMYK
 * output, checks the size limit and starts decompressing. read_rows then fills caller buffers with
 * the next rows in order, and converts CMYK to RGB in place. Each libjpeg call runs under a setjmp
 * on trap_, so a libjpeg error comes back as its message. width() and height() are valid only
 * after open has succeeded.
 */
#include "imaging/jpeg_reader.hpp"

#include <cstring>

#include "imaging/image_format.hpp"

namespace varaza::imaging {
namespace {

constexpr int kExifMarker = JPEG_APP0 + 1;

// Only the first APP1 marker that begins "Exif\0\0" is parsed; any later ones are ignored.
Orientation orientation_of_markers(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker == kExifMarker && marker->data_length >= 6 &&
        std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
      return exif_orientation({marker->data, marker->data_length});
    }
  }
  return Orientation::upright;
}

}  // namespace

JpegReader::JpegReader() {
  // `err` must be set before jpeg_create_decompress, which can already report errors.
  info_.err = install_error_trap(trap_);
  jpeg_create_decompress(&info_);
}

JpegReader::~JpegReader() { jpeg_destroy_decompress(&info_); }

// Nothing with a destructor is created between a setjmp below and libjpeg's jump back.
Expected<void, std::string> JpegReader::open(std::span<const std::uint8_t> bytes) {
  if (setjmp(trap_.jump)) return unexpected(std::string(trap_.message));
  // libjpeg reads straight from `bytes` and keeps no copy of them.
  jpeg_mem_src(&info_, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // 0xFFFF is the largest marker length, so each APP1 marker is saved whole.
  jpeg_save_markers(&info_, kExifMarker, 0xFFFF);
  jpeg_read_header(&info_, TRUE);
  orientation_ = orientation_of_markers(info_);
  cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
  // Grey and YCbCr files both come out as four bytes per pixel; CMYK output is changed to RGBA
  // later by convert_cmyk.
  info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
  const std::uint32_t file_samples = info_.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
  // The limit is checked before jpeg_start_decompress, which allocates the decoder's buffers.
  if (auto fits = check_decoded_size(info_.image_width, info_.image_height, file_samples); !fits) {
    return unexpected(std::move(fits).error());
  }
  jpeg_start_decompress(&info_);
  return {};
}

Expected<void, std::string> JpegReader::read_rows(std::uint8_t* rows, std::uint32_t count) {
  const std::size_t row_bytes = std::size_t{width()} * 4;
  row_pointers_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) row_pointers_[i] = rows + i * row_bytes;
  // setjmp comes after the resize, so the jump back does not pass over the vector's allocation.
  if (setjmp(trap_.jump)) return unexpected(std::string(trap_.message));
  for (std::uint32_t done = 0; done < count;) {
    const JDIMENSION read = jpeg_read_scanlines(&info_, row_pointers_.data() + done, count - done);
    // A return of 0 means libjpeg has no more rows to give.
    if (read == 0) return unexpected(std::string("the JPEG image has fewer rows than its header says"));
    done += read;
  }
  if (cmyk_) convert_cmyk(rows, std::size_t{count} * width());
  return {};
}

// Files with an Adobe marker store CMYK inverted, as Photoshop writes it; others plainly.
void JpegReader::convert_cmyk(std::uint8_t* pixels, std::size_t count) const {
  const bool inverted = info_.saw_Adobe_marker;
  for (std::size_t i = 0; i < count; ++i, pixels += 4) {
    // For plain files, ink = 255 - value. For example, C = 128 and K = 0 give ink 127 and k 255,
    // so (127 * 255 + 127) / 255 = 127.
    const unsigned k = inverted ? pixels[3] : 255u - pixels[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? pixels[c] : 255u - pixels[c];
      pixels[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
    // The converted pixel is always opaque.
    pixels[3] = 255;
  }
}

}  // namespace varaza::imaging
