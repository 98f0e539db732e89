#include "imaging/row_reader.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imaging/png_chunks.hpp"

namespace varaza::imaging {
namespace {

// Once the last row is out the rest of the stream is of no use, yet libpng inflates it to
// its end to check it: a few kilobytes of zeros stand for gigabytes. So nothing is read
// after the last row, and the piece of the stream in hand then inflates to at most
// kInflatedAfterRows: deflate makes at most kDeflateRatio bytes of each byte read, and a
// match begun in the last row adds at most 258.
constexpr std::uint64_t kInflatedAfterRows = 1 << 20;
constexpr std::uint64_t kDeflateRatio = 1032;
constexpr std::uint64_t kLastPiece = (kInflatedAfterRows - 258) / kDeflateRatio;
constexpr std::uint64_t kUsualPiece = 8192;  // libpng's own

// The piece of the stream to read while the rows still to come hold at least
// `raw_bytes_left` of it: one whose part past those rows is at most kLastPiece long.
std::size_t stream_piece(std::uint64_t raw_bytes_left) {
  return static_cast<std::size_t>(
      std::min(kUsualPiece, kLastPiece + raw_bytes_left / kDeflateRatio));
}

[[noreturn]] void on_error(png_structp png, png_const_charp message);
void on_warning(png_structp, png_const_charp) {}

// Samples per pixel once palettes and transparency keys are expanded.
std::uint32_t expanded_samples(png_structp png, png_infop info) {
  const int color = png_get_color_type(png, info);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  switch (color) {
    case PNG_COLOR_TYPE_GRAY: return keyed ? 2 : 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return keyed ? 4 : 3;
    case PNG_COLOR_TYPE_PALETTE: return keyed ? 4 : 3;
    default: return 4;
  }
}

// Grey, grey and alpha, RGB or RGBA rows of 8-bit samples made RGBA.
void widen_to_rgba(const std::uint8_t* in, std::uint32_t channels, std::size_t pixels,
                   std::uint8_t* out) {
  switch (channels) {
    case 1:
      for (std::size_t i = 0; i < pixels; ++i, out += 4)
        out[0] = out[1] = out[2] = in[i], out[3] = 255;
      return;
    case 2:
      for (std::size_t i = 0; i < pixels; ++i, in += 2, out += 4)
        out[0] = out[1] = out[2] = in[0], out[3] = in[1];
      return;
    case 3:
      for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 4) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
      }
      return;
    default: std::memcpy(out, in, pixels * 4);
  }
}

// Rows come out in the file's own channels at 8 bits and are widened to RGBA as they are
// handed on, so memory follows the decoded-size limit, which counts those channels. An
// interlaced image is complete only after its last pass, so it is held whole in that
// layout, once the first rows are asked for; any other is decoded a row at a time.
class PngReader final : public RowReader {
 public:
  explicit PngReader(const ByteSource& source) : chunks_(source) {}
  ~PngReader() override {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  Expected<void, std::string> open() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, on_error, on_warning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) return unexpected(std::string("the PNG decoder cannot be created"));
    if (!read_header()) return unexpected(std::move(error_));
    return {};
  }

  Size size() const override { return {width_, height_}; }
  Orientation orientation() const override { return orientation_; }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    const std::size_t compact_bytes = std::size_t{width_} * channels_;
    if (!started_ && !start()) return unexpected(std::move(error_));
    if (interlaced_ && image_.empty() && !read_whole()) return unexpected(std::move(error_));
    for (std::uint32_t i = 0; i < count; ++i, ++next_row_) {
      const std::uint8_t* compact = nullptr;
      if (interlaced_) {
        compact = image_.data() + next_row_ * compact_bytes;
      } else {
        if (!read_row()) return unexpected(std::move(error_));
        compact = row_.data();
      }
      widen_to_rgba(compact, channels_, width_, rows + i * std::size_t{width_} * 4);
    }
    return {};
  }

  static void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (reader->rows_out()) {
      reader->rows_done_ = true;
      png_error(png, "the rest of the PNG stream is not read");
    }
    if (auto read = reader->chunks_.read(out, length); !read) {
      reader->io_error_ = std::move(read).error();
      png_error(png, "read error");
    }
  }

  [[noreturn]] void fail(png_const_charp message) {
    error_ = io_error_.empty() ? std::string(message) : io_error_;
    std::longjmp(png_jmpbuf(png_), 1);
  }

 private:
  // libpng counts a row as read before it finishes the stream, and an interlaced image's
  // passes the same way.
  bool rows_out() const {
    if (!started_) return false;
    return interlaced_ ? png_get_current_pass_number(png_) >= passes_
                       : png_get_current_row_number(png_) >= height_;
  }

  // The functions below run under libpng's setjmp: nothing with a destructor is made in them.
  bool read_header() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, read_bytes);
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // no limit on width or height
    png_set_compression_buffer_size(png_, kLastPiece);
    png_read_info(png_, info_);
    // An EXIF block comes before the image data, so PngChunks has passed it by now.
    orientation_ = exif_orientation(chunks_.exif());
    stream_row_bytes_ = png_get_rowbytes(png_, info_) + 1;  // with its filter byte
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    const std::uint32_t sample_bytes = png_get_bit_depth(png_, info_) == 16 ? 2 : 1;
    if (auto fits =
            check_decoded_size(width_, height_, expanded_samples(png_, info_) * sample_bytes);
        !fits) {
      error_ = fits.error();
      return false;
    }
    png_set_expand(png_);
    png_set_scale_16(png_);
    passes_ = png_set_interlace_handling(png_);
    interlaced_ = passes_ > 1;
    channels_ = expanded_samples(png_, info_);
    return true;
  }

  // Applies the conversions, which makes libpng allocate its rows: only once rows are
  // asked for, so that an image refused from its header never gets them.
  bool start() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_update_info(png_, info_);
    if (png_get_channels(png_, info_) != channels_ ||
        png_get_rowbytes(png_, info_) != std::size_t{width_} * channels_) {
      png_error(png_, "unexpected PNG row layout after conversion to 8-bit samples");
    }
    started_ = true;
    return true;
  }

  // Every pass over every row, as png_read_image does, without its table of a pointer per
  // row: a tall image's table would outgrow the image. The stream is read in the last
  // piece's size throughout, what later passes hold not being worth reckoning for a layout
  // that photos seldom have.
  bool read_whole() {
    const std::size_t compact_bytes = std::size_t{width_} * channels_;
    image_.resize(compact_bytes * height_);
    if (setjmp(png_jmpbuf(png_))) return rows_done_;
    for (int pass = 0; pass < passes_; ++pass) {
      for (std::uint32_t y = 0; y < height_; ++y)
        png_read_row(png_, image_.data() + y * compact_bytes, nullptr);
    }
    return true;
  }

  bool read_row() {
    row_.resize(std::size_t{width_} * channels_);
    if (setjmp(png_jmpbuf(png_))) return rows_done_;
    png_set_compression_buffer_size(
        png_, stream_piece(std::uint64_t{height_ - next_row_ - 1} * stream_row_bytes_));
    png_read_row(png_, row_.data(), nullptr);
    return true;
  }

  PngChunks chunks_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t stream_row_bytes_ = 0;  // a row as the stream holds it
  std::uint32_t channels_ = 4;
  int passes_ = 1;
  bool interlaced_ = false;
  bool started_ = false;
  bool rows_done_ = false;  // the last row is out, and reading stopped there
  Orientation orientation_ = Orientation::upright;
  std::uint32_t next_row_ = 0;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> image_;  // an interlaced image, whole
  std::string error_;
  std::string io_error_;
};

void on_error(png_structp png, png_const_charp message) {
  static_cast<PngReader*>(png_get_error_ptr(png))->fail(message);
}

}  // namespace

Expected<std::unique_ptr<RowReader>, std::string> open_png_reader(const ByteSource& source) {
  auto reader = std::make_unique<PngReader>(source);
  return reader->open().transform([&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
