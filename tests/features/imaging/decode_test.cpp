#include "imaging/decode.hpp"

#include <gtest/gtest.h>

#include "imaging/resample.hpp"
#include "support/costly_layouts.hpp"
#include "support/image_fixtures.hpp"
#include "support/memory_cap.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::Pixel;

// Distinct colours and alphas everywhere, so a lossless decode must give them back exactly.
RgbaImage varied_image(std::uint32_t width = 7, std::uint32_t height = 5) {
  return testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) -> Pixel {
    return {std::uint8_t(x * 30 + 5), std::uint8_t(y * 40 + 3), std::uint8_t(x * y * 7),
            std::uint8_t(255 - x * 10 - y)};
  });
}

RgbaImage decoded(ImageFormat format, const Bytes& bytes) {
  auto image = decode_image(format, bytes);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return image ? std::move(image->image) : RgbaImage{};
}

// Alpha made opaque, colour as given.
RgbaImage opaque(RgbaImage image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// Red channel as grey, with the given alpha treatment.
RgbaImage as_grey(RgbaImage image, bool keep_alpha) {
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i + 1] = image.pixels[i + 2] = image.pixels[i];
    if (!keep_alpha) image.pixels[i + 3] = 255;
  }
  return image;
}

TEST(DecodeImage, LosslessFormatsGiveTheStoredSamplesBack) {
  const RgbaImage source = varied_image();
  struct Case {
    const char* name;
    ImageFormat format;
    Bytes bytes;
    RgbaImage expected;
  };
  const Case cases[] = {
      {"png rgba 8", ImageFormat::png, testing::png_file(source), source},
      {"png rgba 16", ImageFormat::png, testing::png_file(source, {.bit_depth = 16}), source},
      {"png rgb", ImageFormat::png, testing::png_file(source, {.colour = testing::PngColour::rgb}),
       opaque(source)},
      {"png grey", ImageFormat::png,
       testing::png_file(source, {.colour = testing::PngColour::grey}), as_grey(source, false)},
      {"png grey alpha 16", ImageFormat::png,
       testing::png_file(source, {.colour = testing::PngColour::grey_alpha, .bit_depth = 16}),
       as_grey(source, true)},
      {"webp", ImageFormat::webp, testing::webp_file(source), source},
      {"tiff rgb 8", ImageFormat::tiff, testing::tiff_file(source), opaque(source)},
      {"png interlaced", ImageFormat::png, testing::png_file(source, {.interlaced = true}), source},
      {"tiff rgba 8", ImageFormat::tiff, testing::tiff_file(source, {.samples = 4}), source},
      {"tiff one strip", ImageFormat::tiff, testing::tiff_file(source, {.rows_per_strip = 0}),
       opaque(source)},
      {"tiff tiles", ImageFormat::tiff, testing::tiff_file(source, {.samples = 4, .tile_size = 16}),
       source},
      {"tiff rgba 16", ImageFormat::tiff, testing::tiff_file(source, {.bits = 16, .samples = 4}),
       source},
      {"tiff grey 16", ImageFormat::tiff, testing::tiff_file(source, {.bits = 16, .samples = 1}),
       as_grey(source, false)},
  };
  for (const Case& c : cases) {
    const RgbaImage image = decoded(c.format, c.bytes);
    EXPECT_EQ(image.width, c.expected.width) << c.name;
    EXPECT_EQ(image.height, c.expected.height) << c.name;
    EXPECT_EQ(image.pixels, c.expected.pixels) << c.name;
  }
}

TEST(DecodeImage, SixteenBitSamplesAreRoundedToEightBits) {
  // 0x12F0 is nearer to 19 * 257 than to 18 * 257, although its high byte is 18.
  const RgbaImage source = testing::solid_image(2, 2, {18, 18, 18, 255});
  const RgbaImage image =
      decoded(ImageFormat::tiff,
              testing::tiff_file(source, {.bits = 16, .sixteen_bit_offset = 0x12F0 - 18 * 257}));
  EXPECT_EQ(testing::pixel_at(image, 0, 0), (Pixel{19, 19, 19, 255}));
}

TEST(DecodeImage, JpegColourGreyAndCmykComeOutOpaque) {
  const RgbaImage source = testing::solid_image(16, 8, {200, 60, 30, 255});
  for (int kind = 0; kind < 3; ++kind) {
    const bool grey = kind == 1;
    const RgbaImage image =
        decoded(ImageFormat::jpeg, testing::jpeg_file(source, {.grey = grey, .cmyk = kind == 2}));
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    const Pixel p = testing::pixel_at(image, 5, 5);
    if (grey) {
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
    } else {
      EXPECT_NEAR(p[0], 200, 3);
      EXPECT_NEAR(p[1], 60, 3);
      EXPECT_NEAR(p[2], 30, 3);
    }
    EXPECT_EQ(p[3], 255);
  }
}

TEST(DecodeImage, ReadsTheOrientationWhereEachFormatKeepsIt) {
  const RgbaImage source = varied_image();
  const std::pair<ImageFormat, Bytes> files[] = {
      {ImageFormat::jpeg, testing::jpeg_file(source, {.orientation = 6})},
      {ImageFormat::png, testing::png_file(source, {.orientation = 6})},
      {ImageFormat::webp, testing::webp_file(source, 6)},
      {ImageFormat::tiff, testing::tiff_file(source, {.orientation = 6})},
  };
  for (const auto& [format, bytes] : files) {
    auto image = decode_image(format, bytes);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->orientation, Orientation::rotate_90) << static_cast<int>(format);
    // Decoding leaves the pixels as stored.
    EXPECT_EQ(image->image.width, 7u);
    if (format == ImageFormat::png || format == ImageFormat::webp) {
      EXPECT_EQ(image->image.pixels, source.pixels);
    }
    if (format == ImageFormat::tiff) {
      EXPECT_EQ(image->image.pixels, opaque(source).pixels);
    }
  }
  auto plain = decode_image(ImageFormat::jpeg, testing::jpeg_file(source));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->orientation, Orientation::upright);
}

Bytes truncated(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

TEST(DecodeImage, BrokenFilesFailWithTheLibrarysMessage) {
  const RgbaImage source =
      testing::pattern_image(64, 64, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t((x ^ y) * 4), 255};
      });
  const Bytes jpeg = testing::jpeg_file(source);
  const Bytes png = testing::png_file(source);
  struct Case {
    ImageFormat format;
    Bytes bytes;
    std::string message;
  };
  const Case cases[] = {
      {ImageFormat::jpeg, truncated(jpeg, jpeg.size() / 2), "Premature end of JPEG file"},
      {ImageFormat::jpeg, png, "Not a JPEG file: starts with 0x89 0x50"},
      {ImageFormat::jpeg, {}, "Empty input file"},
      {ImageFormat::png, jpeg, "Not a PNG file"},
      {ImageFormat::png, truncated(png, png.size() / 2), "the PNG data is truncated"},
      {ImageFormat::webp, png, "invalid WebP data (bitstream error)"},
      {ImageFormat::webp, truncated(testing::webp_file(source), 60), "the WebP data is truncated"},
      {ImageFormat::tiff, png, "Not a TIFF"},
  };
  for (const Case& c : cases) {
    auto image = decode_image(c.format, c.bytes);
    ASSERT_FALSE(image) << c.message;
    EXPECT_NE(image.error().find(c.message), std::string::npos) << image.error();
  }
}

// A header that claims a huge image: the limit refuses it before any pixel is allocated.
TEST(DecodeImage, RefusesImagesBeyondTheDecodedSizeLimit) {
  Bytes jpeg = testing::jpeg_file(testing::solid_image(8, 8, {1, 2, 3, 255}));
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF &&
        jpeg[i + 1] == 0xC0) {                 // SOF0: length(2) precision(1) height(2) width(2)
      jpeg[i + 5] = 0xFF, jpeg[i + 6] = 0xDC;  // 65500 rows
      jpeg[i + 7] = 0xFF, jpeg[i + 8] = 0xDC;  // 65500 columns: 12.9 GB of RGB
      break;
    }
  }
  auto image = decode_image(ImageFormat::jpeg, jpeg);
  ASSERT_FALSE(image);
  EXPECT_NE(image.error().find("512 MiB"), std::string::npos) << image.error();

  EXPECT_TRUE(check_decoded_size(16384, 8192, 4));  // exactly 512 MiB
  EXPECT_FALSE(check_decoded_size(16384, 8193, 4));
  EXPECT_FALSE(check_decoded_size(0xFFFFFFFF, 0xFFFFFFFF, 8));  // no wrap-around
}

// A lossless WebP is decoded whole into libwebp's own four bytes a pixel beside the three
// it is handed on in: its samples pass the limit, but the two together do not. A lossy one
// of the same shape has no such image of the library's, and only its data fails it.
TEST(DecodeFitted, ALosslessWebpCountsTheLibrarysOwnImage) {
  constexpr std::uint32_t width = 12555, height = 10241;  // 386 MB of RGB samples
  const Bytes lossless = testing::lossless_webp_header(width, height);
  Bytes lossy = {0x30,         0x00,       0x00,          0x9D,
                 0x01,         0x2A,  // a shown key frame, a 1-byte partition
                 width & 0xFF, width >> 8, height & 0xFF, height >> 8};
  lossy.resize(32, 0);
  auto refused = FittedDecoder::open(ImageFormat::webp, ByteSource::of(lossless), 1600);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("512 MiB"), std::string::npos) << refused.error();
  auto opened = FittedDecoder::open(ImageFormat::webp, ByteSource::of(lossy), 1600);
  ASSERT_TRUE(opened) << opened.error();
}

TEST(FormatForPath, ChoosesByExtensionAlone) {
  EXPECT_EQ(*format_for_path("/p/a.JPG"), ImageFormat::jpeg);
  EXPECT_EQ(*format_for_path("/p/a.jpeg"), ImageFormat::jpeg);
  EXPECT_EQ(*format_for_path("/p/a.Png"), ImageFormat::png);
  EXPECT_EQ(*format_for_path("/p/a.webp"), ImageFormat::webp);
  EXPECT_EQ(*format_for_path("/p/a.tif"), ImageFormat::tiff);
  EXPECT_EQ(*format_for_path("/p/a.TIFF"), ImageFormat::tiff);
  EXPECT_FALSE(format_for_path("/p/a.gif"));
  EXPECT_FALSE(format_for_path("/p/.jpg"));
  EXPECT_FALSE(format_for_path("/p.jpg/photo"));
}

// Every decoder, read from a file a piece at a time and streamed through the fit, gives
// exactly what resampling its whole image from memory gives (a fit too large for any reduced
// decoding scale, so every format resamples from full size).
TEST(DecodeFitted, StreamingFromAFileEqualsResamplingTheWholeImage) {
  const RgbaImage source =
      testing::pattern_image(301, 203, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x), std::uint8_t(y), std::uint8_t((x * y) >> 4),
                std::uint8_t(255 - (x ^ y))};
      });
  struct Case {
    const char* name;
    ImageFormat format;
    Bytes bytes;
  };
  const Case cases[] = {
      {"jpeg 4:2:0", ImageFormat::jpeg, testing::jpeg_file(source, {.subsampled = true})},
      {"png rgba", ImageFormat::png, testing::png_file(source)},
      {"png grey 16", ImageFormat::png,
       testing::png_file(source, {.colour = testing::PngColour::grey, .bit_depth = 16})},
      {"png interlaced", ImageFormat::png,
       testing::png_file(source, {.colour = testing::PngColour::grey_alpha, .interlaced = true})},
      {"webp", ImageFormat::webp, testing::webp_file(source)},
      {"webp opaque", ImageFormat::webp, testing::webp_file(opaque(source))},
      {"tiff strips", ImageFormat::tiff, testing::tiff_file(source, {.samples = 4})},
      {"tiff one strip 16", ImageFormat::tiff,
       testing::tiff_file(source, {.bits = 16, .rows_per_strip = 0})},
      {"tiff tiles", ImageFormat::tiff, testing::tiff_file(source, {.tile_size = 32})},
  };
  testing::TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder / "image";
    testing::write_file(path, c.bytes);
    auto file = ByteSource::open(FilePath::from_text(path).value());
    ASSERT_TRUE(file) << file.error();
    auto whole = decode_image(c.format, c.bytes);
    auto fitted = decode_fitted(c.format, *file, 160);
    ASSERT_TRUE(whole) << c.name << ": " << whole.error();
    ASSERT_TRUE(fitted) << c.name << ": " << fitted.error();
    const RgbaImage expected = resample(whole->image, fit_size(size_of(whole->image), 160));
    EXPECT_EQ(fitted->image.width, 160u) << c.name;
    EXPECT_EQ(fitted->image.height, 108u) << c.name;
    EXPECT_EQ(fitted->image.pixels, expected.pixels) << c.name;
  }
}

// `png` with a chunk after its header that declares `length` bytes and holds none of them.
Bytes with_chunk_after_header(const Bytes& png, std::uint32_t length, const char type[4]) {
  constexpr std::size_t kHeaderEnd = 8 + 25;  // the signature, then IHDR with its CRC
  Bytes damaged(png.begin(), png.begin() + kHeaderEnd);
  for (int shift = 24; shift >= 0; shift -= 8) damaged.push_back((length >> shift) & 0xFF);
  damaged.insert(damaged.end(), type, type + 4);
  damaged.insert(damaged.end(), png.begin() + kHeaderEnd, png.end());
  return damaged;
}

// libpng's own handlers allocate an ancillary chunk at the length it declares before
// reading it: a damaged one declaring a gigabyte must cost nothing of the sort. The
// decoder tolerates a failed allocation there, so the witness is the address space mapped.
TEST(PngMemory, AChunkDeclaredLongerThanItsFileIsNeverAllocated) {
  const Bytes png = testing::png_file(testing::solid_image(12, 9, {1, 2, 3, 255}));
  for (const char* type : {"eXIf", "tEXt", "zTXt", "iTXt", "iCCP", "sPLT"}) {
    SCOPED_TRACE(type);
    const Bytes damaged = with_chunk_after_header(png, 0x4000'0000, type);
    testing::expect_mapping_within(64 << 20, [&] {
      auto image = decode_image(ImageFormat::png, damaged);
      return !image && image.error() == "the PNG data is truncated";
    });
  }
}

// A little-endian TIFF of 8-bit grey pixels in one uncompressed strip that starts past the
// file's end: only its header and directory are there.
Bytes grey_tiff_without_its_strip(std::uint32_t width, std::uint32_t height) {
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) tiff.push_back(std::uint8_t(value >> (8 * i)));
  };
  const std::pair<std::uint16_t, std::uint32_t> entries[] = {
      {256, width},           // ImageWidth
      {257, height},          // ImageLength
      {258, 8},               // BitsPerSample
      {259, 1},               // Compression: none
      {262, 1},               // PhotometricInterpretation: black is zero
      {273, 1u << 30},        // StripOffsets
      {277, 1},               // SamplesPerPixel
      {278, height},          // RowsPerStrip
      {279, width * height},  // StripByteCounts
  };
  put(std::size(entries), 2);
  for (const auto& [tag, value] : entries) {
    put(tag, 2);
    put(4, 2);  // LONG
    put(1, 4);
    put(value, 4);
  }
  put(0, 4);  // no further directory
  return tiff;
}

// A picture seventeen million pixels tall fitted to 2048: its fit weighs no more than its
// pixels do, so a file of nothing but its header fails reading its strip without the
// resampler having taken hundreds of megabytes (a 64 MiB cap would make that fail instead).
TEST(FitMemory, ATallPictureWithoutItsStripFailsOnItsData) {
  const Bytes tiff = grey_tiff_without_its_strip(1, 17'292'396);
  ASSERT_LT(tiff.size(), 128u);
  testing::expect_within_memory(64 << 20, [&] {
    auto image = decode_fitted(ImageFormat::tiff, tiff, 2048);
    if (image) return false;
    std::cerr << image.error() << "\n";
    return image.error().find("512 MiB") == std::string::npos;
  });
}

}  // namespace
}  // namespace varaza::imaging
