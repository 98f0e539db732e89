// TIFFs whose strips or tiles are large beside the image they hold, decoded under memory
// caps: a tile costs what a strip of the same picture costs, however far it reaches past
// the image's edges, or the file is refused from its header.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>

#include "imaging/byte_source.hpp"
#include "imaging/decode.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::SampleTiffFixture;
using testing::TiffColour;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A TIFF of `options` whose samples are all zero, made by the tests' own writer.
Bytes zero_samples_tiff(const SampleTiffFixture& options) {
  const int channels = (options.colour == TiffColour::grey  ? 1
                        : options.colour == TiffColour::rgb ? 3
                                                            : 4) +
                       (options.alpha ? 1 : 0);
  const Bytes samples(std::size_t{options.width} * options.height * channels * options.bits / 8);
  return testing::sample_tiff(samples, options);
}

// The header of an 8-bit RGBA or floating-point RGBA image in tiles of the given size,
// with one tile of junk: for files refused before any tile is read.
Bytes tiled_header(std::uint32_t width, std::uint32_t height, std::uint32_t tile_width,
                   std::uint32_t tile_length, bool floating_point) {
  testing::TempFolder folder;
  const std::string path = folder / "header.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, floating_point ? 32 : 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
               floating_point ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile_width);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile_length);
  char junk[] = "not deflate";
  TIFFWriteRawTile(tiff, 0, junk, sizeof junk);
  TIFFClose(tiff);
  return testing::read_whole_file(path);
}

struct MemoryCase {
  const char* name;
  std::function<Bytes()> file;
  Size fitted;  // {0, 0}: refused for the decoded-size limit
};

// The file is made in the capped test's own process, before the cap: the writer holds
// whole tiles.
void expect_within_cap(std::uint64_t cap, const MemoryCase& c) {
  SCOPED_TRACE(c.name);
  Bytes bytes;
  testing::expect_within_memory(
      cap,
      [&] {
        auto decoded = decode_fitted(ImageFormat::tiff, bytes, 1600);
        if (c.fitted == Size{0, 0}) {
          if (!decoded && decoded.error().find("512 MiB allowed") != std::string::npos) return true;
          std::cerr << c.name << ": " << (decoded ? "decoded" : decoded.error()) << "\n";
          return false;
        }
        if (decoded && size_of(decoded->image) == c.fitted) return true;
        std::cerr << c.name << ": " << (decoded ? "another size" : decoded.error()) << "\n";
        return false;
      },
      [&] { bytes = c.file(); });
}

// 4096 x 4080 floating-point grey is 63.75 MiB of samples: one copy of them fits the cap
// beside the fit's buffers, a second does not.
TEST(TiffMemory, OneTileCostsWhatOneStripOfTheSamePictureCosts) {
  const auto grey = [](SampleTiffFixture options) {
    options.width = 4096, options.height = 4080, options.colour = TiffColour::grey;
    return options;
  };
  const MemoryCase cases[] = {
      {"one strip",
       [&] { return zero_samples_tiff(grey({.rows_per_strip = 4080})); },
       {1600, 1594}},
      {"one tile",
       [&] { return zero_samples_tiff(grey({.tile_size = 4096, .tile_length = 4080})); },
       {1600, 1594}},
      {"one tile past the right and bottom edges",
       [&] {
         SampleTiffFixture options = grey({.tile_size = 4096, .tile_length = 4096});
         options.width = 4000, options.height = 3990;
         return zero_samples_tiff(options);
       },
       {1600, 1596}},
      {"half-float RGB planar tiles past the edges",
       [&] {
         return zero_samples_tiff({.width = 2000,
                                   .height = 3000,
                                   .bits = 16,
                                   .separate_planes = true,
                                   .tile_size = 2048,
                                   .tile_length = 2048});
       },
       {1067, 1600}},
      {"16-bit CMYK in tiles",
       [&] {
         return zero_samples_tiff({.width = 3000,
                                   .height = 2000,
                                   .colour = TiffColour::cmyk,
                                   .bits = 16,
                                   .floating_point = false,
                                   .tile_size = 512});
       },
       {1600, 1067}},
  };
  for (const MemoryCase& c : cases) expect_within_cap(128 * kMiB, c);
}

// A tile is read only as far down as the image reaches; one whose rows inside the image
// would alone pass the limit is refused from the header, in either of the two readers.
TEST(TiffMemory, TilesReachingFarPastTheImageCostLittleOrAreRefused) {
  const MemoryCase cases[] = {
      // The one tile holds 512 MiB; the pixel's row of it, 128 KiB.
      {"float RGBA pixel in an 8192 x 4096 tile",
       [] { return zero_samples_tiff({.alpha = true, .tile_size = 8192, .tile_length = 4096}); },
       {1, 1}},
      {"float RGBA planar pixel in 8192 x 4096 tiles",
       [] {
         return zero_samples_tiff(
             {.alpha = true, .separate_planes = true, .tile_size = 8192, .tile_length = 4096});
       },
       {1, 1}},
      // 8192 rows of 8192 padded pixels: 1 GiB for a column of 8192 pixels.
      {"float RGBA column in an 8192 x 8192 tile",
       [] { return tiled_header(1, 8192, 8192, 8192, true); },
       {0, 0}},
      // 16384 rows of 16384 padded pixels: 1 GiB for a column of 16384 pixels.
      {"8-bit RGBA column in a 16384 x 16384 tile",
       [] { return tiled_header(1, 16384, 16384, 16384, false); },
       {0, 0}},
  };
  for (const MemoryCase& c : cases) expect_within_cap(64 * kMiB, c);
}

// Eight million one-row strips of one pixel: libtiff would hold 128 MB of their offsets and
// byte counts, the picture's own samples are 8 MB.
TEST(TiffMemory, AColumnOfOneRowStripsCostsItsPixelsNotItsStrips) {
  testing::TempFolder folder;
  const std::string path = folder / "one-row-strips.tif";
  testing::write_grey_tiff_in_pieces(path, {.width = 1, .height = 8'000'000, .piece_length = 1});
  testing::expect_within_memory(64 * kMiB, [&] {
    auto source = ByteSource::open(FilePath::from_text(path).value());
    auto decoded = decode_fitted(ImageFormat::tiff, *source, 1600);
    if (decoded && size_of(decoded->image) == Size{1, 1600}) return true;
    std::cerr << (decoded ? "another size" : decoded.error()) << "\n";
    return false;
  });
}

}  // namespace
}  // namespace varaza::imaging
