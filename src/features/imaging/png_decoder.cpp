#include "imaging/row_reader.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace varaza::imaging {
namespace {

constexpr png_byte kExifChunk[] = {'e', 'X', 'I', 'f', '\0'};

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
  explicit PngReader(const ByteSource& source) : input_(source), file_size_(source.size()) {}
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
    while (length > 0) {
      auto piece = reader->input_.next(length);
      if (!piece) {
        reader->io_error_ = std::move(piece).error();
        png_error(png, "read error");
      }
      if (piece->empty()) png_error(png, "the PNG data is truncated");
      std::memcpy(out, piece->data(), piece->size());
      out += piece->size();
      length -= piece->size();
    }
  }

  [[noreturn]] void fail(png_const_charp message) {
    error_ = io_error_.empty() ? std::string(message) : io_error_;
    std::longjmp(png_jmpbuf(png_), 1);
  }

 private:
  // The functions below run under libpng's setjmp: nothing with a destructor is made in them.
  bool read_header() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, read_bytes);
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // no limit on width or height
    // libpng's own handlers allocate an ancillary chunk (EXIF, text) at whatever length it
    // declares before reading it. So every ancillary chunk but transparency, which the
    // pixels need, is skipped unread, and EXIF is kept as an unknown chunk: those are
    // allocated only within this limit, and no chunk is longer than its file.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_ALWAYS, kExifChunk, 1);
    png_set_chunk_malloc_max(png_, std::max<std::uint64_t>(file_size_, 1));
    png_read_info(png_, info_);
    width_ = png_get_image_width(png_, info_);
    height_ = png_get_image_height(png_, info_);
    const std::uint32_t sample_bytes = png_get_bit_depth(png_, info_) == 16 ? 2 : 1;
    if (auto fits =
            check_decoded_size(width_, height_, expanded_samples(png_, info_) * sample_bytes);
        !fits) {
      error_ = fits.error();
      return false;
    }
    png_unknown_chunkp chunks = nullptr;
    const int chunk_count = png_get_unknown_chunks(png_, info_, &chunks);
    for (int i = 0; i < chunk_count; ++i) {
      if (std::memcmp(chunks[i].name, kExifChunk, 4) == 0) {
        orientation_ = exif_orientation({chunks[i].data, chunks[i].size});
        break;
      }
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
  // row: a tall image's table would outgrow the image.
  bool read_whole() {
    const std::size_t compact_bytes = std::size_t{width_} * channels_;
    image_.resize(compact_bytes * height_);
    if (setjmp(png_jmpbuf(png_))) return false;
    for (int pass = 0; pass < passes_; ++pass) {
      for (std::uint32_t y = 0; y < height_; ++y)
        png_read_row(png_, image_.data() + y * compact_bytes, nullptr);
    }
    return true;
  }

  bool read_row() {
    row_.resize(std::size_t{width_} * channels_);
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, row_.data(), nullptr);
    return true;
  }

  SequentialReader input_;
  std::uint64_t file_size_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t channels_ = 4;
  int passes_ = 1;
  bool interlaced_ = false;
  bool started_ = false;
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
