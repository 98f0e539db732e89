#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "imaging/decoders.hpp"

namespace varaza::imaging {
namespace {

struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
  std::string error;
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  static_cast<PngSource*>(png_get_error_ptr(png))->error = message;
  std::longjmp(png_jmpbuf(png), 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->offset) png_error(png, "the PNG data is truncated");
  std::memcpy(out, source->bytes.data() + source->offset, length);
  source->offset += length;
}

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

// Runs under libpng's setjmp: every object with a destructor lives in the caller.
bool read_png(png_structp png, png_infop info, PngSource& source, DecodedImage& out,
              std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, read_bytes);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // no limit on width or height
  png_read_info(png, info);
  const std::uint32_t width = png_get_image_width(png, info);
  const std::uint32_t height = png_get_image_height(png, info);
  const std::uint32_t sample_bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
  if (auto fits = check_decoded_size(width, height, expanded_samples(png, info) * sample_bytes); !fits) {
    source.error = fits.error();
    return false;
  }
  png_uint_32 exif_length = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_length, &exif) != 0) {
    out.orientation = exif_orientation({exif, exif_length});
  }

  const bool has_alpha = expanded_samples(png, info) % 2 == 0;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!has_alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    png_error(png, "unexpected PNG row layout after conversion to RGBA");
  }
  out.image = RgbaImage::blank(width, height);
  rows.resize(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = out.image.row(y);
  png_read_image(png, rows.data());
  return true;
}

// Owns libpng's read and info structures.
struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

}  // namespace

Expected<DecodedImage, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  PngSource source{bytes};
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  if (handles.png) handles.info = png_create_info_struct(handles.png);
  if (!handles.info) return unexpected(std::string("the PNG decoder cannot be created"));
  DecodedImage decoded;
  std::vector<png_bytep> rows;
  if (!read_png(handles.png, handles.info, source, decoded, rows)) {
    return unexpected(std::move(source.error));
  }
  return decoded;
}

}  // namespace varaza::imaging
