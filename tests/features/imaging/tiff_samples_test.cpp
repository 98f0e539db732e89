// TIFFs that libtiff's RGBA interface refuses: floating-point samples and 16-bit CMYK.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/decode.hpp"
#include "imaging/resample.hpp"
#include "imaging/tiff_sample_rows.hpp"
#include "support/image_fixtures.hpp"
#include "support/temp_folder.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::SampleTiffFixture;
using testing::TiffColour;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One sample as the file holds it, and the 8-bit value it must become.
struct SampleCase {
  // The sample's bytes as memcpy leaves them in this process's memory, beside the 8-bit value the
  // decoder must give for it.
  Bytes bytes;
  std::uint8_t expected;
};

SampleCase float32(float value, std::uint8_t expected) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return {bytes, expected};
}

SampleCase float16(std::uint16_t bits, std::uint8_t expected) {
  Bytes bytes(2);
  std::memcpy(bytes.data(), &bits, 2);
  return {bytes, expected};
}

// Rounding near the halves, the ends of 0..1, beyond them, infinities and NaN.
const std::vector<SampleCase>& float32_cases() {
  // Built once on first call. The expected values are value × 255 rounded to nearest, clamped to
  // 0..255, with NaN of either sign giving 0. For example 0.1 × 255 = 25.5 gives 26, 0.998 × 255 =
  // 254.49 gives 254, and 0.999 × 255 = 254.745 gives 255.
  static const std::vector<SampleCase> cases = {
      float32(0.0f, 0),        float32(1.0f, 255),     float32(0.5f, 128),
      float32(0.25f, 64),      float32(0.75f, 191),    float32(0.1f, 26),
      float32(0.998f, 254),    float32(0.999f, 255),   float32(200 / 255.0f, 200),
      float32(-0.25f, 0),      float32(1.5f, 255),     float32(kNaN, 0),
      float32(kInfinity, 255), float32(-kInfinity, 0), float32(1e-30f, 0),
      float32(-0.0f, 0),       float32(-kNaN, 0),
  };
  return cases;
}

const std::vector<SampleCase>& float16_cases() {
  // Half-float bit patterns, each given with the value it holds. The expectation comes from that
  // value, not from the decimal it approximates. 0x2E66 is 0.0999755859375, and × 255 = 25.49
  // gives 25 where 0.1 would give 26. 0x3BF0 gives 253.008, which rounds to 253.
  static const std::vector<SampleCase> cases = {
      float16(0x0000, 0),   float16(0x3C00, 255),  // 1
      float16(0x3800, 128),                        // 0.5
      float16(0x3400, 64),                         // 0.25
      float16(0x3A00, 191),                        // 0.75
      float16(0x2E66, 25),                         // 0.0999755859375, not 0.1
      float16(0x3555, 85),                         // 0.333251953125
      float16(0x3BFE, 255),                        // 0.9990234375
      float16(0x3BF0, 253),                        // 0.9921875
      float16(0xB400, 0),                          // -0.25
      float16(0x3E00, 255),                        // 1.5
      float16(0x7BFF, 255),                        // 65504
      float16(0x7E00, 0),   float16(0xFE00, 0),    // NaN
      float16(0x7C00, 255), float16(0xFC00, 0),    // infinities
      float16(0x0001, 0),                          // the least subnormal
  };
  return cases;
}

// Colour channels are 1 for grey, 3 for RGB and 4 for anything else, plus one if alpha is present.
// For example, grey with alpha is 2.
int channels_of(const SampleTiffFixture& options) {
  const int colour = options.colour == TiffColour::grey  ? 1
                     : options.colour == TiffColour::rgb ? 3
                                                         : 4;
  return colour + (options.alpha ? 1 : 0);
}

// The image's samples run through `cases` over and over; also gives the pixels they must
// become (grey spread to red, green and blue; no alpha opaque).
Bytes cycled_samples(const SampleTiffFixture& options, const std::vector<SampleCase>& cases,
                     RgbaImage& expected) {
  // Samples are appended pixel by pixel, channel by channel. The case index `next` carries on
  // across pixels, so neighbouring pixels and channels get different cases rather than repeating
  // one per channel.
  const int channels = channels_of(options);
  const bool grey = options.colour == TiffColour::grey;
  expected = RgbaImage::blank(options.width, options.height);
  Bytes samples;
  std::size_t next = 0;
  // The product starts from std::size_t, so width × height is computed in size_t rather than in
  // 32-bit arithmetic.
  for (std::size_t pixel = 0; pixel < std::size_t{options.width} * options.height; ++pixel) {
    std::uint8_t* out = &expected.pixels[pixel * 4];
    // Preset to opaque, so without alpha every expected pixel has alpha 255. With alpha, the last
    // channel overwrites it.
    out[3] = 255;
    for (int c = 0; c < channels; ++c) {
      const SampleCase& sample = cases[next++ % cases.size()];
      samples.insert(samples.end(), sample.bytes.begin(), sample.bytes.end());
      // For grey with alpha there are 2 channels: channel 0 fills red, green and blue, and channel
      // 1 goes to index 3. For RGBA, channel 3 lands on index 3 either way.
      if (grey && c == 0)
        out[0] = out[1] = out[2] = sample.expected;
      else
        out[c == channels - 1 && options.alpha ? 3 : c] = sample.expected;
    }
  }
  return samples;
}

RgbaImage decoded(const Bytes& bytes) {
  // This is EXPECT, not ASSERT, so a failed decode is reported and an empty image is returned. The
  // caller's pixel comparison then fails as well instead of aborting the test.
  auto image = decode_image(ImageFormat::tiff, bytes);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return image ? std::move(image->image) : RgbaImage{};
}

TEST(TiffSamples, FloatingPointSamplesBecomeTheirValueInZeroToOneTimes255) {
  // Odd sizes leave part-filled strips and tiles at the right and bottom edges.
  const auto with = [](SampleTiffFixture options) {
    // A 21 × 18 image with 7 rows per strip gives three strips. With 16-pixel tiles, the second
    // tile column holds 5 columns and the second tile row holds 2 rows. With 32-pixel tiles, one
    // tile covers the whole image and reaches past both edges.
    options.width = 21, options.height = 18, options.rows_per_strip = 7;
    return options;
  };
  struct Case {
    const char* name;
    SampleTiffFixture options;
  };
  const Case cases[] = {
      {"float rgb", with({})},
      {"float grey", with({.colour = TiffColour::grey})},
      // libtiff 4.5 writes the floating-point predictor wrongly into big-endian files, so
      // that pair is not made here.
      {"float rgb predictor", with({.predictor = true})},
      {"float rgba planar", with({.alpha = true, .separate_planes = true})},
      {"float rgba planar tiles", with({.alpha = true, .separate_planes = true, .tile_size = 16})},
      {"float grey alpha tiles big-endian",
       with({.colour = TiffColour::grey, .alpha = true, .big_endian = true, .tile_size = 16})},
      {"half rgb", with({.bits = 16})},
      {"half grey alpha predictor",
       with({.colour = TiffColour::grey, .alpha = true, .bits = 16, .predictor = true})},
      {"float rgb in one tile past both edges", with({.tile_size = 32})},
      {"half grey alpha planar in tiles taller than the image", with({.colour = TiffColour::grey,
                                                                      .alpha = true,
                                                                      .bits = 16,
                                                                      .separate_planes = true,
                                                                      .tile_size = 16,
                                                                      .tile_length = 32})},
      {"half rgba planar tiles big-endian", with({.alpha = true,
                                                  .bits = 16,
                                                  .separate_planes = true,
                                                  .big_endian = true,
                                                  .tile_size = 16})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaImage expected;
    // 16-bit layouts draw from the half-float cases and all others from the 32-bit ones.
    // `expected` is filled by the same call.
    const Bytes samples = cycled_samples(
        c.options, c.options.bits == 16 ? float16_cases() : float32_cases(), expected);
    EXPECT_EQ(decoded(testing::sample_tiff(samples, c.options)).pixels, expected.pixels);
  }
}

// 16-bit CMYK is brought to 8 bits and converted as libtiff converts 8-bit CMYK.
TEST(TiffSamples, SixteenBitCmykGivesThePixelsOfEightBitCmyk) {
  const SampleTiffFixture eight{.width = 21,
                                .height = 18,
                                .colour = TiffColour::cmyk,
                                .bits = 8,
                                .floating_point = false,
                                .rows_per_strip = 7};
  Bytes eight_bit;
  for (std::size_t i = 0; i < std::size_t{eight.width} * eight.height * 4; ++i)
    eight_bit.push_back(static_cast<std::uint8_t>(i < 8 ? (i == 0) * 255 : i * 37 + i / 7));
  // The 8-bit file decodes to the reference pixels that every 16-bit layout below must match.
  const RgbaImage expected = decoded(testing::sample_tiff(eight_bit, eight));
  ASSERT_EQ(expected.width, eight.width);
  // Pure cyan ink, then white paper.
  EXPECT_EQ(testing::pixel_at(expected, 0, 0), (testing::Pixel{0, 255, 255, 255}));
  EXPECT_EQ(testing::pixel_at(expected, 1, 0), (testing::Pixel{255, 255, 255, 255}));

  // Each 8-bit value v widens to v × 257, so 255 becomes 65535 and 41 becomes 10537. A value that
  // is exactly 257 times an 8-bit one must scale back to the same 8-bit value for the pixels to
  // match.
  const auto sixteen_bit = [&](bool alpha) {
    Bytes samples;
    const auto put = [&](int value) {
      const auto wide = static_cast<std::uint16_t>(value);
      // Two zero bytes reserve room, which memcpy then overwrites with the 16-bit value in this
      // process's byte order.
      samples.insert(samples.end(), 2, 0);
      std::memcpy(&samples[samples.size() - 2], &wide, 2);
    };
    for (std::size_t i = 0; i < eight_bit.size(); ++i) {
      put(eight_bit[i] * 257);
      // The extra 0x1234 sample follows every fourth sample. The expected pixels are the
      // alpha-free ones, so this case checks that the sample changes nothing.
      if (alpha && i % 4 == 3) put(0x1234);  // after each pixel's black
    }
    return samples;
  };
  const auto with = [&](SampleTiffFixture options) {
    options.width = eight.width, options.height = eight.height, options.colour = eight.colour;
    options.bits = 16, options.floating_point = false, options.rows_per_strip = 7;
    return options;
  };
  struct Case {
    const char* name;
    SampleTiffFixture options;
  };
  const Case cases[] = {
      {"contiguous", with({})},
      {"planar", with({.separate_planes = true})},
      {"alpha ignored", with({.alpha = true})},
      {"predictor big-endian", with({.predictor = true, .big_endian = true})},
      {"planar tiles", with({.separate_planes = true, .tile_size = 16})},
      {"one tile past both edges", with({.tile_size = 32, .tile_length = 48})},
  };
  // Strips, planes, a predictor, big-endian order and tiles past the edges must all give identical
  // pixels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(testing::sample_tiff(sixteen_bit(c.options.alpha), c.options)).pixels,
              expected.pixels);
  }
}

TEST(TiffSamples, FittingStreamsTheRowsAsResamplingTheWholeImageDoes) {
  // 301 × 203 with 32-pixel tiles leaves partial tiles on the right and bottom. Planar alpha adds
  // a fourth plane.
  const SampleTiffFixture options{
      .width = 301, .height = 203, .alpha = true, .separate_planes = true, .tile_size = 32};
  Bytes samples;
  for (std::uint32_t y = 0; y < options.height; ++y) {
    for (std::uint32_t x = 0; x < options.width; ++x) {
      for (const float value :
           {x / 300.0f, y / 202.0f, (x ^ y) / 511.0f - 0.1f, 1.0f - x / 600.0f}) {
        samples.insert(samples.end(), 4, 0);
        std::memcpy(&samples[samples.size() - 4], &value, 4);
      }
    }
  }
  // The file is written to disk because this decode_fitted call reads from a ByteSource opened on
  // a path. The whole-image decode below reads the same bytes from memory.
  const Bytes tiff = testing::sample_tiff(samples, options);
  testing::TempFolder folder;
  const std::string path = folder / "image.tif";
  testing::write_file(path, tiff);
  auto file = ByteSource::open(FilePath::from_text(path).value());
  ASSERT_TRUE(file) << file.error();
  auto fitted = decode_fitted(ImageFormat::tiff, *file, 160);
  ASSERT_TRUE(fitted) << fitted.error();
  const RgbaImage whole = decoded(tiff);
  // The fitted result must equal, pixel for pixel, resampling the fully decoded image to the size
  // fit_size gives for 160.
  EXPECT_EQ(fitted->image.pixels, resample(whole, fit_size(size_of(whole), 160)).pixels);
}

// A header alone: the limit counts four bytes for each 32-bit sample.
TEST(TiffSamples, TheDecodedSizeLimitCountsTheFilesOwnSamples) {
  const auto header = [](std::uint32_t width, std::uint32_t height) {
    return testing::tiff_written({.width = width,
                                  .height = height,
                                  .bits_per_sample = 32,
                                  .compression = COMPRESSION_ADOBE_DEFLATE},
                                 [](TIFF* tiff) {
                                   TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
                                   // The one strip holds bytes that are not valid deflate data, so
                                   // any decode that gets as far as reading it fails.
                                   char junk[] = "not deflate";
                                   TIFFWriteRawStrip(tiff, 0, junk, sizeof junk);
                                 });
  };
  // Fitted, so that the whole RGBA image the unfitted decode would hold does not count.
  auto refused = decode_fitted(ImageFormat::tiff, header(16384, 8193), 1600);
  // 16384 × 8192 samples of four bytes is exactly 512 MiB. One more row passes the limit, so this
  // file is refused from its header.
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("512 MiB"), std::string::npos) << refused.error();
  // Within the limit, the strip is what fails.
  auto read = decode_fitted(ImageFormat::tiff, header(16384, 8192), 1600);
  // At exactly 512 MiB the header is accepted. The error must come from the junk strip, not from
  // the size limit.
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().find("512 MiB"), std::string::npos) << read.error();
}

TEST(TiffSamples, HalfFloatsConvertExactly) {
  struct Case {
    std::uint16_t bits;
    float value;
  };
  // The cases cover the least subnormal (2^-24), the largest subnormal, the least normal (2^-14),
  // the largest finite half (65504), and both infinities.
  const Case cases[] = {
      {0x3C00, 1.0f},     {0xC000, -2.0f},           {0x3555, 0.333251953125f},
      {0x0001, 0x1p-24f}, {0x03FF, 1023 * 0x1p-24f}, {0x0400, 0x1p-14f},
      {0x7BFF, 65504.0f}, {0x7C00, kInfinity},       {0xFC00, -kInfinity},
  };
  for (const Case& c : cases) EXPECT_EQ(half_to_float(c.bits), c.value) << std::hex << c.bits;
  // Negative zero compares equal to 0.0f, so its sign is checked separately with signbit.
  EXPECT_TRUE(std::signbit(half_to_float(0x8000)));
  EXPECT_EQ(half_to_float(0x8000), 0.0f);
  EXPECT_TRUE(std::isnan(half_to_float(0x7E00)));
  // Besides 0x7E00, 0x7C01 checks that the all-ones exponent with the least nonzero mantissa is
  // also NaN, not infinity.
  EXPECT_TRUE(std::isnan(half_to_float(0x7C01)));
}

}  // namespace
}  // namespace varaza::imaging
