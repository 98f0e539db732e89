#pragma once
// Small image files made in the tests, through the codec libraries themselves.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/rgba_image.hpp"

struct tiff;  // libtiff's TIFF

namespace varaza::testing {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::array<std::uint8_t, 4>;

imaging::RgbaImage solid_image(std::uint32_t width, std::uint32_t height, Pixel colour);
imaging::RgbaImage pattern_image(
    std::uint32_t width, std::uint32_t height,
    const std::function<Pixel(std::uint32_t x, std::uint32_t y)>& colour);
// Each quarter its own colour: red top-left, green top-right, blue bottom-left, white
// bottom-right; shows every turn and mirror even after lossy compression.
imaging::RgbaImage quadrant_image(std::uint32_t width, std::uint32_t height);
Pixel pixel_at(const imaging::RgbaImage& image, std::uint32_t x, std::uint32_t y);

// An EXIF block holding only the Orientation tag, as a TIFF structure in the given byte
// order; `exif_header` puts "Exif\0\0" in front (as JPEG's APP1 carries it).
Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian = true,
                            bool exif_header = false);

// One scan of a JPEG: the components it holds (by index), its band of coefficients (Ss to
// Se, in zig-zag order) and its successive approximation (Ah, Al).
struct JpegScan {
  std::vector<int> components;
  int ss, se, ah, al;
};

struct JpegFixture {
  int quality = 95;
  bool subsampled = false;  // 4:2:0 instead of 4:4:4
  bool grey = false;
  // Adobe CMYK as Photoshop stores it (inverted): red, green and blue go in as C, M and Y,
  // with no black ink.
  bool cmyk = false;
  bool progressive = false;
  std::uint16_t orientation = 0;  // 0: no EXIF block
  std::vector<JpegScan> scans;    // the file's scans, when not libjpeg's choice
  bool arithmetic = false;        // arithmetic-coded instead of Huffman-coded
  unsigned restart_interval = 0;  // MCUs between restart markers; 0: none
};
Bytes jpeg_file(const imaging::RgbaImage& image, const JpegFixture& options = {});
// The same for a picture of any size whose RGBA rows `row` writes one at a time.
Bytes jpeg_of_rows(std::uint32_t width, std::uint32_t height, const JpegFixture& options,
                   const std::function<void(std::uint32_t y, std::uint8_t* rgba)>& row);

enum class PngColour { grey, grey_alpha, rgb, rgba };
struct PngFixture {
  PngColour colour = PngColour::rgba;
  int bit_depth = 8;  // 8 or 16; 16-bit samples are the 8-bit value times 257
  std::uint16_t orientation = 0;
  bool interlaced = false;  // Adam7
};
Bytes png_file(const imaging::RgbaImage& image, const PngFixture& options = {});

// A black and white (1 bit per pixel) image of any size, made a row at a time so a huge
// one costs only its compressed bytes: a chequerboard of 64-pixel squares.
Bytes bilevel_png(std::uint32_t width, std::uint32_t height);
Bytes bilevel_tiff(std::uint32_t width, std::uint32_t height);
// The fields every TIFF fixture of one strip layout sets, as libtiff's writer takes them.
struct TiffFields {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint16_t bits_per_sample = 8;
  std::uint16_t samples_per_pixel = 1;
  std::uint16_t photometric = 1;  // black is zero
  std::uint16_t compression = 1;  // stored as it is
  std::uint32_t rows_per_strip = 1;
};
// A TIFF written by libtiff with `fields`, `write` then setting any other field and writing
// its rows or strips into the open file: the file's bytes.
Bytes tiff_written(const TiffFields& fields, const std::function<void(::tiff*)>& write);
// The signature and header of a grey PNG of any size, then the start of its image data
// and nothing more: for images refused from their header, too many rows to write in a test.
Bytes grey_png_header(std::uint32_t width, std::uint32_t height, int bit_depth,
                      bool interlaced = false);

// Lossless, so decoded pixels match exactly.
Bytes webp_file(const imaging::RgbaImage& image, std::uint16_t orientation = 0);

struct TiffFixture {
  int bits = 8;                   // 8 or 16
  int samples = 3;                // 1 grey, 3 RGB, 4 RGB with unassociated alpha
  std::uint16_t orientation = 0;  // 0: no Orientation tag
  // 16-bit samples: value * 257, plus this (so rounding to 8 bits can be seen).
  int sixteen_bit_offset = 0;
  std::uint32_t rows_per_strip = 16;  // 0: the whole image in one strip
  std::uint32_t tile_size = 0;    // square tiles of this size (a multiple of 16) instead of strips
  std::uint32_t tile_length = 0;  // rows of a tile (a multiple of 16); 0: as many as tile_size
};
Bytes tiff_file(const imaging::RgbaImage& image, const TiffFixture& options = {});

// A 96 x 64 picture written by libtiff in 16-row strips under `compression`: an RGB gradient
// (YCbCr subsampled 2 x 2 for JPEG), or black and white squares.
struct CodecTiffFixture {
  std::uint16_t compression = 1;  // stored as it is
  bool bilevel = false;
  std::uint16_t fill_order = 1;  // the most significant bit first
  bool predictor = false;        // horizontal differencing
  std::uint32_t xmp_bytes = 0;   // an XMP packet of as many spaces, when not 0
};
Bytes codec_tiff(const CodecTiffFixture& options);

// A TIFF of samples as the file holds them, for the layouts tiff_file does not make:
// floating-point and 16-bit CMYK samples, separate planes, a predictor, big-endian files.
enum class TiffColour { grey, rgb, cmyk };
struct SampleTiffFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TiffColour colour = TiffColour::rgb;
  bool alpha = false;  // one more sample per pixel, unassociated alpha
  int bits = 32;       // per sample
  bool floating_point = true;
  bool separate_planes = false;
  // Differencing (the floating-point one for floats, which libtiff 4.5 writes wrongly into
  // big-endian files), with Deflate.
  bool predictor = false;
  bool big_endian = false;
  std::uint32_t rows_per_strip = 16;
  std::uint32_t tile_size = 0;    // square tiles (a multiple of 16) instead of strips
  std::uint32_t tile_length = 0;  // rows of a tile (a multiple of 16); 0: as many as tile_size
};
// `samples`: each pixel's samples in turn (colour, then alpha) in the machine's byte order.
Bytes sample_tiff(const Bytes& samples, const SampleTiffFixture& options);

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_whole_file(const std::string& path);

}  // namespace varaza::testing
