/*
 * Compresses an RGBA image into an in-memory JPEG with libjpeg. Compressor owns the libjpeg state,
 * its error trap and the output buffer. compress configures the encoder and writes every scanline
 * under a setjmp. encode_jpeg then copies the buffer into a vector, or turns the trap's message
 * into imageEncodeFailed.
 */
#include "publish/encode_jpeg.hpp"

#include <cstdlib>

#include "imaging/jpeg_error.hpp"

namespace varaza {
namespace {

// A compressor writing into a buffer that libjpeg grows with malloc.
struct Compressor {
  jpeg_compress_struct info;
  imaging::JpegErrorTrap trap;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  Compressor() {
    // The error manager is set before jpeg_create_compress, so errors raised during creation
    // already reach the trap.
    info.err = imaging::install_error_trap(trap);
    jpeg_create_compress(&info);
  }
  ~Compressor() {
    jpeg_destroy_compress(&info);
    // Frees the buffer that jpeg_mem_dest allocated, including when compression stopped partway.
    std::free(buffer);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// Runs under the trap's setjmp: nothing with a destructor is created here.
bool compress(Compressor& c, const RgbaImage& image) {
  // A libjpeg error longjmps back here with a nonzero value, abandoning the rest of this function.
  if (setjmp(c.trap.jump)) return false;
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);
  c.info.image_width = image.width;
  c.info.image_height = image.height;
  c.info.input_components = 4;
  c.info.in_color_space = JCS_EXT_RGBA;  // the fourth byte is skipped
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, kJpegQuality, TRUE);
  // Setting the sampling factors of every component to 1 replaces the chroma subsampling that
  // jpeg_set_defaults chose.
  for (int i = 0; i < c.info.num_components; ++i) {
    c.info.comp_info[i].h_samp_factor = 1;
    c.info.comp_info[i].v_samp_factor = 1;
  }
  c.info.write_JFIF_header = TRUE;
  c.info.density_unit = 0;
  c.info.X_density = 1;
  c.info.Y_density = 1;
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    // libjpeg's row type is non-const, but compression only reads the pixels.
    auto* row = const_cast<JSAMPROW>(image.row(c.info.next_scanline));
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image, const std::string& path_text) {
  Compressor compressor;
  if (!compress(compressor, image)) {
    return unexpected(AppError::with_path(ErrorCode::imageEncodeFailed, path_text, compressor.trap.message));
  }
  // The bytes are copied out before the destructor frees the libjpeg buffer.
  return std::vector<std::uint8_t>(compressor.buffer, compressor.buffer + compressor.size);
}

}  // namespace varaza
