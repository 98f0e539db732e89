/*
 * Loads test photos into Picture buffers, turns them into grey images, reshapes them and hashes
 * their bytes so the face tests can rebuild the exact grey input a reference result was measured
 * on. load_photo sends ".png" paths to libpng's simplified reader. Every other path is read whole
 * into memory and decoded by libjpeg, whose error handler jumps back with longjmp instead of
 * exiting. Both decoders yield 4-channel RGBA; the grey helpers reduce that to 1 channel, and
 * crop, half, enlarge and beside address the flat, unpadded row-major pixel vector through the
 * shared pixel() arithmetic, so callers must keep every coordinate inside its image.
 */
#include "face/photos.hpp"

#include <jpeglib.h>
#include <openssl/evp.h>
#include <png.h>

#include <csetjmp>
#include <fstream>
#include <iterator>

namespace varaza::face_test {
namespace {

// Returns nothing if either the header read or the pixel read fails.
std::optional<Picture> load_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // The format is set only after the header is read, so finish_read converts any stored colour
  // type to 4 bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  Picture photo = Picture::blank(int(image.width), int(image.height), 4);
  // A row stride of 0 lets libpng use the minimal stride, width * 4, which matches Picture's
  // unpadded rows.
  if (!png_image_finish_read(&image, nullptr, photo.pixels.data(), 0, nullptr)) return std::nullopt;
  return photo;
}

// The manager must stay the first member: libjpeg keeps only a pointer to it, and the error
// handler casts that pointer back to the whole struct to reach the jump buffer.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Nothing with a destructor may live between setjmp and the longjmp that a decoding error makes.
bool decode_jpeg(const std::vector<unsigned char>& bytes, Picture& photo,
                 std::vector<unsigned char>& row) {
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  // A lambda without captures converts to the plain function pointer libjpeg expects; it replaces
  // the default handler, which would end the process.
  failure.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
  };
  // setjmp returns 0 when first called and 1 after the handler's longjmp; in that case the
  // decompressor's memory is released and failure is reported. photo and row are owned by the
  // caller, which keeps their destructors outside the jump.
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  // Requesting RGB makes libjpeg deliver three bytes per pixel for grey and YCbCr files alike,
  // which is what the row buffer and the copy loop assume.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // Alpha is preset to 255 because the loop below writes only the first three channels of each
  // pixel.
  photo = Picture::blank(int(info.output_width), int(info.output_height), 4, 255);
  row.resize(std::size_t{info.output_width} * 3);
  while (info.output_scanline < info.output_height) {
    unsigned char* rows[1] = {row.data()};
    // The destination is computed before reading, because jpeg_read_scanlines advances
    // output_scanline.
    std::uint8_t* out =
        photo.pixels.data() + std::size_t{info.output_scanline} * info.output_width * 4;
    jpeg_read_scanlines(&info, rows, 1);
    for (std::size_t x = 0; x < info.output_width; ++x) {
      for (int c = 0; c < 3; ++c) out[4 * x + c] = row[3 * x + c];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// y is widened before the multiply so large images cannot overflow int. Example: width 10, 4
// channels, (3, 2) gives (2 * 10 + 3) * 4 = byte 92.
std::uint8_t* pixel(Picture& image, int x, int y) {
  return image.pixels.data() + (std::size_t(y) * image.width + x) * image.channels;
}
const std::uint8_t* pixel(const Picture& image, int x, int y) {
  return image.pixels.data() + (std::size_t(y) * image.width + x) * image.channels;
}

// Copies from.channels bytes, so `to` needs at least as many channels as `from`.
void copy_pixel(const Picture& from, int fx, int fy, Picture& to, int tx, int ty) {
  for (int c = 0; c < from.channels; ++c) pixel(to, tx, ty)[c] = pixel(from, fx, fy)[c];
}

// Grey byte i is computed from RGBA bytes 4i to 4i + 3, so the input must have 4 channels.
template <class Luma>
Picture grey_with(const Picture& rgba, Luma luma) {
  Picture grey = Picture::blank(rgba.width, rgba.height, 1);
  for (std::size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = luma(&rgba.pixels[4 * i]);
  return grey;
}

}  // namespace

Picture Picture::blank(int width, int height, int channels, std::uint8_t value) {
  return {width, height, channels,
          std::vector<std::uint8_t>(std::size_t(width) * height * channels, value)};
}

// The views point into pixels and stay valid only while this Picture lives and its vector is not
// resized.
face::RgbaView Picture::rgba() const {
  return {std::uint32_t(width), std::uint32_t(height), pixels.data()};
}
face::GreyView Picture::grey() const { return {width, height, pixels.data()}; }

std::filesystem::path photos_dir() { return VARAZA_FACE_PHOTOS_DIR; }
std::filesystem::path reference_file() { return VARAZA_FACE_REFERENCE; }

// The extension test is exact and case-sensitive, so ".PNG" also goes to the JPEG decoder.
std::optional<Picture> load_photo(const std::filesystem::path& path) {
  if (path.extension() == ".png") return load_png(path);
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  Picture photo;
  // Declared here rather than inside decode_jpeg, so that no object with a destructor lives in the
  // frame a longjmp unwinds.
  std::vector<unsigned char> row;
  if (!decode_jpeg(bytes, photo, row)) return std::nullopt;
  return photo;
}

Picture grey_bt601(const Picture& rgba) {
  Picture grey = Picture::blank(rgba.width, rgba.height, 1);
  face::grey_from_rgba(rgba.rgba(), grey.pixels);
  return grey;
}

// The BT.709 weights are scaled by 10000 and the quotient is truncated. Example: (10, 20, 30)
// gives 21260 + 143040 + 21660 = 185960, and 185960 / 10000 = 18. The largest sum, 255 * 10000,
// fits in unsigned.
Picture grey_bt709_truncated(const Picture& rgba) {
  return grey_with(rgba, [](const std::uint8_t* p) {
    return static_cast<std::uint8_t>((2126u * p[0] + 7152u * p[1] + 722u * p[2]) / 10000u);
  });
}

Picture crop(const Picture& image, int x, int y, int width, int height) {
  Picture out = Picture::blank(width, height, image.channels);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) copy_pixel(image, x + i, y + j, out, i, j);
  }
  return out;
}

// An odd width or height drops the last column or row. The + 2 rounds halves up: samples 1, 2, 2,
// 2 sum to 7, and 9 / 4 = 2.
Picture half(const Picture& grey) {
  Picture out = Picture::blank(grey.width / 2, grey.height / 2, 1);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sum = *pixel(grey, 2 * x, 2 * y) + *pixel(grey, 2 * x + 1, 2 * y) +
                      *pixel(grey, 2 * x, 2 * y + 1) + *pixel(grey, 2 * x + 1, 2 * y + 1);
      *pixel(out, x, y) = static_cast<std::uint8_t>((sum + 2) / 4);
    }
  }
  return out;
}

// Nearest-neighbour: with factor 2, output columns 0 and 1 both read source column 0.
Picture enlarge(const Picture& image, int factor) {
  Picture out = Picture::blank(image.width * factor, image.height * factor, image.channels);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) copy_pixel(image, x / factor, y / factor, out, x, y);
  }
  return out;
}

// right must be at least as tall as left and have as many channels.
Picture beside(const Picture& left, const Picture& right) {
  Picture out = Picture::blank(left.width + right.width, left.height, left.channels);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      if (x < left.width) {
        copy_pixel(left, x, y, out, x, y);
      } else {
        copy_pixel(right, x - left.width, y, out, x, y);
      }
    }
  }
  return out;
}

// Hex digits are lower-case with the high nibble first, so the byte 0xA5 becomes "a5"; length is
// set by EVP_Digest, 32 for SHA-256.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace varaza::face_test
