/*
 * Encodes RGBA rows into an in-memory baseline JPEG through libjpeg, either in one call or band by
 * band. JpegCompressor owns the libjpeg object, its error trap and the output buffer that libjpeg
 * allocates. JpegStream runs start_file when it is built, compress_rows for each band and end_file
 * in finish, each step under its own setjmp. The first failure sets failed_; later steps then skip
 * libjpeg, and finish returns the trap's message. encode_jpeg runs those same three steps over
 * every row at once.
 */
#include "imaging/encode_jpeg.hpp"

#include <cstdlib>

#include "imaging/jpeg_error.hpp"

namespace varaza::imaging {

// A compressor writing into a buffer that libjpeg grows with malloc.
struct JpegCompressor {
  jpeg_compress_struct info;
  JpegErrorTrap trap;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  JpegCompressor() {
    // The error manager is assigned before jpeg_create_compress, because libjpeg reports through
    // `err` while it creates the object.
    info.err = install_error_trap(trap);
    jpeg_create_compress(&info);
  }
  ~JpegCompressor() {
    jpeg_destroy_compress(&info);
    // Releases the buffer that jpeg_mem_dest allocated; it is still null if start_file never got
    // that far, and freeing null does nothing.
    std::free(buffer);
  }
  JpegCompressor(const JpegCompressor&) = delete;
  JpegCompressor& operator=(const JpegCompressor&) = delete;
};

namespace {

// Each step runs under the trap's setjmp: nothing with a destructor is created in them.
bool start_file(JpegCompressor& c, std::uint32_t width, std::uint32_t height) {
  // setjmp returns nonzero only when a libjpeg error longjmps back here through the trap, so the
  // step reports false instead of returning from libjpeg.
  if (setjmp(c.trap.jump)) return false;
  // libjpeg allocates and grows the output itself, and writes its address and length back into
  // c.buffer and c.size.
  jpeg_mem_dest(&c.info, &c.buffer, &c.size);
  c.info.image_width = width;
  c.info.image_height = height;
  c.info.input_components = 4;
  c.info.in_color_space = JCS_EXT_RGBA;  // the fourth byte is skipped
  // jpeg_set_defaults derives its settings from in_color_space, so it comes after that field and
  // before the quality and sampling changes that override it.
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, kJpegQuality, TRUE);
  // Sets every component to 1x1, replacing the default 2x2 luma sampling, so Cb and Cr keep full
  // resolution.
  for (int i = 0; i < c.info.num_components; ++i) {
    c.info.comp_info[i].h_samp_factor = 1;
    c.info.comp_info[i].v_samp_factor = 1;
  }
  c.info.write_JFIF_header = TRUE;
  // Unit 0 with both densities at 1 records only a 1:1 pixel aspect ratio.
  c.info.density_unit = 0;
  c.info.X_density = 1;
  c.info.Y_density = 1;
  jpeg_start_compress(&c.info, TRUE);
  return true;
}

bool compress_rows(JpegCompressor& c, const RgbaImage& image, std::uint32_t from,
                   std::uint32_t to) {
  if (setjmp(c.trap.jump)) return false;
  for (std::uint32_t y = from; y < to; ++y) {
    // JSAMPROW is a non-const pointer, and jpeg_write_scanlines only reads the input rows.
    auto* row = const_cast<JSAMPROW>(image.row(y));
    jpeg_write_scanlines(&c.info, &row, 1);
  }
  return true;
}

bool end_file(JpegCompressor& c) {
  if (setjmp(c.trap.jump)) return false;
  jpeg_finish_compress(&c.info);
  return true;
}

}  // namespace

JpegStream::JpegStream(std::uint32_t width, std::uint32_t height)
    : compressor_(std::make_unique<JpegCompressor>()) {
  failed_ = !start_file(*compressor_, width, height);
}

JpegStream::~JpegStream() = default;

void JpegStream::write_rows(const RgbaImage& image, std::uint32_t from, std::uint32_t to) {
  // Once a step has failed, later bands are dropped so that libjpeg is not called again.
  if (!failed_) failed_ = !compress_rows(*compressor_, image, from, to);
}

Result<std::vector<std::uint8_t>> JpegStream::finish(const std::string& path_text) {
  // finish skips end_file after an earlier failure and reports that first error instead.
  if (!failed_) failed_ = !end_file(*compressor_);
  if (failed_) {
    return unexpected(
        AppError::with_path(ErrorCode::imageEncodeFailed, path_text, compressor_->trap.message));
  }
  // Copies the bytes out; the destructor still frees libjpeg's buffer.
  return std::vector<std::uint8_t>(compressor_->buffer, compressor_->buffer + compressor_->size);
}

Result<std::vector<std::uint8_t>> encode_jpeg(const RgbaImage& image,
                                              const std::string& path_text) {
  JpegStream stream(image.width, image.height);
  stream.write_rows(image, 0, image.height);
  return stream.finish(path_text);
}

}  // namespace varaza::imaging
