// TIFFs of one picture in different layouts, read a few rows at a time as the fit reads
// them: each strip or tile is decoded once, so the file is read about once whatever the
// layout, and every layout gives the same pixels.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/byte_source.hpp"
#include "imaging/row_reader.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::SampleTiffFixture;
using testing::TiffColour;

// What this process has read from files so far: bytes ("rchar:") or reads ("syscr:").
std::uint64_t read_by_process(const char* what = "rchar:") {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == what) return value;
  }
  ADD_FAILURE() << "no " << what << " in /proc/self/io";
  return 0;
}

int channels_of(const SampleTiffFixture& options) {
  return (options.colour == TiffColour::grey ? 1 : 3) + (options.alpha ? 1 : 0);
}

// Noise, so that the file is about as large as its samples and each decoding of it shows.
Bytes noise_samples(const SampleTiffFixture& options) {
  Bytes samples(std::size_t{options.width} * options.height * channels_of(options));
  std::uint32_t state = 12345;
  for (std::uint8_t& sample : samples) {
    state = state * 1103515245u + 12345u;
    sample = static_cast<std::uint8_t>(state >> 24);
  }
  return samples;
}

// The RGBA pixels of 8-bit `samples`: grey spread over the colour, alpha as stored.
Bytes expected_rgba(const Bytes& samples, const SampleTiffFixture& options) {
  const int channels = channels_of(options);
  const bool grey = options.colour == TiffColour::grey;
  Bytes rgba;
  for (std::size_t at = 0; at < samples.size(); at += channels) {
    for (int c = 0; c < 3; ++c) rgba.push_back(samples[at + (grey ? 0 : c)]);
    rgba.push_back(options.alpha ? samples[at + channels - 1] : 255);
  }
  return rgba;
}

struct LayoutCase {
  const char* name;
  SampleTiffFixture options;
};

TEST(TiffLayout, EachStripOrTileIsDecodedOnceWhateverTheRowsAskedFor) {
  const auto eight_bit = [](SampleTiffFixture options) {
    options.bits = 8, options.floating_point = false;
    return options;
  };
  const LayoutCase cases[] = {
      {"grey in one strip",
       eight_bit({.width = 512, .height = 256, .colour = TiffColour::grey, .rows_per_strip = 256})},
      {"grey in one tile", eight_bit({.width = 512,
                                      .height = 256,
                                      .colour = TiffColour::grey,
                                      .tile_size = 512,
                                      .tile_length = 256})},
      {"grey in tiles past the right and bottom edges",
       eight_bit({.width = 200, .height = 150, .colour = TiffColour::grey, .tile_size = 64})},
      {"RGB in separate planes, one strip each",
       eight_bit({.width = 512, .height = 256, .separate_planes = true, .rows_per_strip = 256})},
      {"grey with alpha in separate planes, one strip each", eight_bit({.width = 300,
                                                                        .height = 200,
                                                                        .colour = TiffColour::grey,
                                                                        .alpha = true,
                                                                        .separate_planes = true,
                                                                        .rows_per_strip = 200})},
      {"RGB with alpha in separate planes, in tiles past the edges",
       eight_bit({.width = 200,
                  .height = 150,
                  .alpha = true,
                  .separate_planes = true,
                  .tile_size = 64,
                  .tile_length = 48})},
      // More strips than libtiff's own arrays are read for, each wide enough to be worth
      // its codec's start (LZW, or Deflate with a predictor).
      {"grey in one-row strips",
       eight_bit({.width = 16, .height = 70000, .colour = TiffColour::grey, .rows_per_strip = 1})},
      {"grey in one-row strips with a predictor", eight_bit({.width = 80,
                                                             .height = 70000,
                                                             .colour = TiffColour::grey,
                                                             .predictor = true,
                                                             .rows_per_strip = 1})},
      {"RGB in separate planes of one-row strips",
       eight_bit({.width = 20, .height = 30000, .separate_planes = true, .rows_per_strip = 1})},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes samples = noise_samples(c.options);
    testing::TempFolder folder;
    const std::string path = folder / "layout.tif";
    const Bytes file = testing::sample_tiff(samples, c.options);
    testing::write_file(path, file);
    auto source = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(source) << source.error();

    const std::uint64_t read_before = read_by_process();
    auto reader = open_row_reader(ImageFormat::tiff, *source);
    ASSERT_TRUE(reader) << reader.error();
    Bytes rgba(samples.size() / channels_of(c.options) * 4);
    constexpr std::uint32_t kRowsAtATime = 16;
    const std::uint32_t height = c.options.height;
    for (std::uint32_t row = 0; row < height; row += kRowsAtATime) {
      const std::uint32_t count = std::min(kRowsAtATime, height - row);
      auto read = (*reader)->read_rows(&rgba[std::size_t{row} * c.options.width * 4], count);
      ASSERT_TRUE(read) << read.error();
    }
    const std::uint64_t read = read_by_process() - read_before;

    EXPECT_LE(read, file.size() + file.size() / 4);
    EXPECT_TRUE(rgba == expected_rgba(samples, c.options));
  }
}

// Samples stored as they are, which whole runs of strips are read as: the same picture in
// every layout, down to strips of one row of one pixel and tiles of the least size.
TEST(TiffLayout, StoredSamplesGiveTheSamePictureInEveryLayout) {
  struct Case {
    const char* name;
    testing::GreyTiffPieces layout;
  };
  const Case cases[] = {
      {"one strip", {.width = 64, .height = 4096, .piece_length = 4096}},
      {"seven-row strips", {.width = 64, .height = 4096, .piece_length = 7}},
      {"16 x 16 tiles past the edges",
       {.width = 100, .height = 90, .piece_width = 16, .piece_length = 16}},
      {"a column in one strip", {.width = 1, .height = 300'000, .piece_length = 300'000}},
      {"a column in one-row strips", {.width = 1, .height = 300'000, .piece_length = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const std::string path = folder / "pieces.tif";
    testing::write_grey_tiff_in_pieces(path, c.layout);
    auto source = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(source) << source.error();
    auto reader = open_row_reader(ImageFormat::tiff, *source);
    ASSERT_TRUE(reader) << reader.error();
    const std::uint32_t width = c.layout.width;
    std::vector<std::uint8_t> row(std::size_t{width} * 4);
    std::uint32_t wrong = 0;
    for (std::uint32_t y = 0; y < c.layout.height; ++y) {
      auto read = (*reader)->read_rows(row.data(), 1);
      ASSERT_TRUE(read) << read.error();
      for (std::uint32_t x = 0; x < width; ++x) {
        const auto grey = static_cast<std::uint8_t>(5 * x + 3 * y);
        wrong += row[x * 4] != grey || row[x * 4 + 2] != grey || row[x * 4 + 3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A row of tiles stored column by column lies across the whole file: each tile is read on its
// own, not the bytes between them with it, so the file is read about once.
TEST(TiffLayout, TilesStoredColumnByColumnAreReadOnce) {
  testing::TempFolder folder;
  const std::string path = folder / "columns.tif";
  const testing::GreyTiffPieces layout{.width = 1024,
                                       .height = 1024,
                                       .piece_width = 16,
                                       .piece_length = 16,
                                       .column_by_column = true};
  testing::write_grey_tiff_in_pieces(path, layout);
  auto source = ByteSource::open(FilePath::from_text(path).value());
  ASSERT_TRUE(source) << source.error();
  const std::uint64_t read_before = read_by_process();
  auto reader = open_row_reader(ImageFormat::tiff, *source);
  ASSERT_TRUE(reader) << reader.error();
  Bytes rgba(std::size_t{1024} * 1024 * 4);
  auto read = (*reader)->read_rows(rgba.data(), 1024);
  ASSERT_TRUE(read) << read.error();
  EXPECT_LE(read_by_process() - read_before, source->size() + source->size() / 4);
  std::uint32_t wrong = 0;
  for (std::uint32_t i = 0; i < 1024 * 1024; ++i)
    wrong += rgba[i * 4] != static_cast<std::uint8_t>(5 * (i % 1024) + 3 * (i / 1024));
  EXPECT_EQ(wrong, 0u);
}

// Tiles smaller than the format's 16 pixels a side, which libtiff reads with a warning:
// an 8192-pixel square of one-pixel tiles would cost 67 million of them.
TEST(TiffLayout, TilesUnderSixteenPixelsASideAreRefused) {
  const testing::GreyTiffPieces cases[] = {
      {.width = 64, .height = 64, .piece_width = 1, .piece_length = 1},
      {.width = 64, .height = 64, .piece_width = 8, .piece_length = 8},
      {.width = 64, .height = 64, .piece_width = 16, .piece_length = 8},
  };
  for (const testing::GreyTiffPieces& layout : cases) {
    SCOPED_TRACE(std::to_string(layout.piece_width) + " x " + std::to_string(layout.piece_length));
    testing::TempFolder folder;
    const std::string path = folder / "tiny-tiles.tif";
    testing::write_grey_tiff_in_pieces(path, layout);
    auto source = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(source) << source.error();
    auto reader = open_row_reader(ImageFormat::tiff, *source);
    ASSERT_FALSE(reader);
    EXPECT_NE(reader.error().find("unsupported TIFF tile size"), std::string::npos)
        << reader.error();
  }
}

// A picture of 16 x 70,000 pixels in one-row strips written by libtiff in `mode`, stored as
// they are or LZW-compressed (each row wide enough to be worth a start of its codec): more
// strips than libtiff's own arrays are read for. Row y is grey 3y.
constexpr std::uint32_t kColumnWidth = 16;
Bytes column_of_strips(const char* mode, std::uint16_t compression) {
  testing::TempFolder folder;
  const std::string path = folder / "column.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), mode);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kColumnWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 70000);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
  for (std::uint32_t y = 0; y < 70000; ++y) {
    std::uint8_t row[kColumnWidth];
    std::fill(std::begin(row), std::end(row), static_cast<std::uint8_t>(3 * y));
    TIFFWriteScanline(tiff, row, y, 0);
  }
  TIFFClose(tiff);
  return testing::read_whole_file(path);
}

TEST(TiffLayout, StripsAreFoundInEveryKindOfDirectory) {
  struct Case {
    const char* mode;
    std::uint16_t compression;
  };
  const Case cases[] = {
      {"wl", COMPRESSION_NONE},  {"wl", COMPRESSION_LZW},   {"wb", COMPRESSION_NONE},
      {"wb", COMPRESSION_LZW},   {"wl8", COMPRESSION_NONE}, {"wl8", COMPRESSION_LZW},
      {"wb8", COMPRESSION_NONE}, {"wb8", COMPRESSION_LZW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.compression == COMPRESSION_LZW ? " LZW" : ""));
    const Bytes file = column_of_strips(c.mode, c.compression);
    const ByteSource source = ByteSource::of(file);  // outliving the reader
    auto reader = open_row_reader(ImageFormat::tiff, source);
    ASSERT_TRUE(reader) << reader.error();
    Bytes rgba(kColumnWidth * 70000 * 4);
    auto read = (*reader)->read_rows(rgba.data(), 70000);
    ASSERT_TRUE(read) << read.error();
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < kColumnWidth * 70000; ++i)
      wrong += rgba[i * 4] != std::uint8_t(3 * (i / kColumnWidth));
    EXPECT_EQ(wrong, 0u);
  }
}

// Pieces by the hundred thousand in a few bytes: stored ones all at one place are read at
// once, a batch at a time, and copied; compressed ones cost a start of their codec each, more
// than their pixels are worth, and are refused at open, before any is read.
TEST(TiffLayout, ManyPiecesCostWhatTheirPixelsDoOrAreRefusedAtOpen) {
  struct Case {
    const char* name;
    testing::SharedStripTiff layout;
    const char* refusal = nullptr;  // none: decoded, every pixel the piece's byte
  };
  const char* const kRefused = "more compressed strips than its pixels are worth decoding";
  const Bytes one_deflated_row = {0x78, 0x9C, 0x6B, 0x00, 0x00, 0x00, 0x81, 0x00, 0x81};
  const Case cases[] = {
      {"100,000 one-row strips of one byte, all at one place", {.width = 1, .height = 100'000}},
      {"100,000 two-pixel rows in one-row strips, all at one place",
       {.width = 2, .height = 100'000, .piece = {0x80, 0x80}}},
      {"100,000 rows of a pixel in 8-row JPEG strips",
       {.width = 1, .height = 100'000, .rows_per_strip = 8, .compression = COMPRESSION_JPEG},
       kRefused},
      {"100,000 one-row Deflate strips sharing one stream",
       {.width = 1,
        .height = 100'000,
        .compression = COMPRESSION_ADOBE_DEFLATE,
        .piece = one_deflated_row},
       kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const std::string path = folder / "shared.tif";
    testing::write_tiff_of_one_shared_strip(path, c.layout);
    auto source = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(source) << source.error();
    const std::uint64_t reads_before = read_by_process("syscr:");
    const std::uint64_t bytes_before = read_by_process();
    auto reader = open_row_reader(ImageFormat::tiff, *source);
    if (c.refusal) {
      ASSERT_FALSE(reader);
      EXPECT_NE(reader.error().find(c.refusal), std::string::npos) << reader.error();
      EXPECT_LT(read_by_process() - bytes_before, 4096u);
      continue;
    }
    ASSERT_TRUE(reader) << reader.error();
    Bytes rgba(std::size_t{c.layout.width} * c.layout.height * 4);
    auto read = (*reader)->read_rows(rgba.data(), c.layout.height);
    ASSERT_TRUE(read) << read.error();
    // The directory, a window of each array and the one place for every 4096 strips.
    EXPECT_LT(read_by_process("syscr:") - reads_before, 100u);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) wrong += rgba[i] != 0x80;
    EXPECT_EQ(wrong, 0u);
  }
}

// The readers decode each strip from bytes they read themselves; libtiff's own reading of
// the whole image is what they must agree with, codec by codec.
TEST(TiffLayout, EveryCodecGivesWhatLibtiffsOwnReadingGives) {
  struct CodecCase {
    const char* name;
    testing::CodecTiffFixture options;
  };
  const CodecCase cases[] = {
      {"stored as it is", {COMPRESSION_NONE}},
      {"stored as it is, bits reversed", {COMPRESSION_NONE, true, FILLORDER_LSB2MSB}},
      {"LZW", {COMPRESSION_LZW}},
      {"PackBits", {COMPRESSION_PACKBITS}},
      {"Deflate", {COMPRESSION_ADOBE_DEFLATE}},
      {"JPEG, YCbCr subsampled", {COMPRESSION_JPEG}},
      {"CCITT group 4", {COMPRESSION_CCITTFAX4, true}},
      {"CCITT group 3, bits reversed", {COMPRESSION_CCITTFAX3, true, FILLORDER_LSB2MSB}},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = testing::codec_tiff(c.options);
    testing::TempFolder folder;
    const std::string path = folder / "codec.tif";
    testing::write_file(path, file);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::vector<std::uint32_t> expected(96 * 64);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tiff, 96, 64, expected.data(), ORIENTATION_TOPLEFT, 1));
    TIFFClose(tiff);

    const ByteSource source = ByteSource::of(file);  // outliving the reader
    auto reader = open_row_reader(ImageFormat::tiff, source);
    ASSERT_TRUE(reader) << reader.error();
    std::vector<std::uint32_t> rgba(96 * 64);
    auto read = (*reader)->read_rows(reinterpret_cast<std::uint8_t*>(rgba.data()), 64);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(rgba == expected);
  }
}

}  // namespace
}  // namespace varaza::imaging
