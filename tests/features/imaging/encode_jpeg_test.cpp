/*
 * Tests JPEG encoding of RGBA images. header_segments walks the marker segments up to the start of
 * scan, and the first test reads the JFIF header, frame header and luminance quantisation table
 * from them. The other tests decode the output to check that alpha is dropped, and check that an
 * over-wide image fails with an error naming its path.
 */
#include "imaging/encode_jpeg.hpp"

#include <gtest/gtest.h>

#include <map>

#include "imaging/decode.hpp"
#include "support/image_fixtures.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;

struct Segment {
  std::uint8_t marker;
  Bytes payload;
};

// The marker segments before the entropy-coded data.
std::vector<Segment> header_segments(const Bytes& jpeg) {
  std::vector<Segment> segments;
  EXPECT_EQ(jpeg.at(0), 0xFF);
  EXPECT_EQ(jpeg.at(1), 0xD8);  // SOI
  // Each segment needs four bytes for its marker and length. The walk stops at SOS, since the
  // entropy-coded data after it is not split into segments.
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    EXPECT_EQ(jpeg[at], 0xFF);
    const std::uint8_t marker = jpeg[at + 1];
    // The big-endian length counts its own two bytes but not the marker, so a length of 16 gives
    // 14 payload bytes starting at at + 4.
    const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
    segments.push_back({marker, Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
    if (marker == 0xDA) break;  // SOS: image data follows
    at += 2 + length;
  }
  return segments;
}

TEST(EncodeJpeg, WritesABaselineJfifFileAtQualityNinetyWithoutSubsampling) {
  const RgbaImage image = testing::quadrant_image(64, 48);
  auto jpeg = encode_jpeg(image, "/photos/a.jpg");
  ASSERT_TRUE(jpeg);
  const auto segments = header_segments(*jpeg);
  ASSERT_FALSE(segments.empty());

  // First an APP0 JFIF header: version, units 0 (aspect ratio only), density 1:1.
  ASSERT_EQ(segments[0].marker, 0xE0);
  const Bytes& jfif = segments[0].payload;
  ASSERT_GE(jfif.size(), 14u);
  EXPECT_EQ(std::string(jfif.begin(), jfif.begin() + 5), std::string("JFIF\0", 5));
  EXPECT_EQ(jfif[7], 0);                   // density unit
  EXPECT_EQ(jfif[8] << 8 | jfif[9], 1);    // X density
  EXPECT_EQ(jfif[10] << 8 | jfif[11], 1);  // Y density

  std::map<std::uint8_t, int> seen;
  for (const Segment& s : segments) ++seen[s.marker];
  for (int app = 0xE1; app <= 0xEF; ++app) EXPECT_EQ(seen[app], 0) << "APP" << app - 0xE0;
  EXPECT_EQ(seen[0xFE], 0);  // no comment
  EXPECT_EQ(seen[0xC0], 1);  // baseline frame
  EXPECT_EQ(seen[0xC2], 0);  // not progressive

  for (const Segment& s : segments) {
    if (s.marker == 0xC0) {
      // precision, height, width, component count, then (id, sampling, table) each.
      EXPECT_EQ(s.payload[5], 3);
      // Component entries start at byte 6, three bytes each. The middle byte packs the horizontal
      // and vertical sampling factors, so 0x11 is 1x1, meaning no chroma subsampling.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(s.payload[6 + 3 * c + 1], 0x11) << "component " << c;
    }
    // A first byte of 0 is 8-bit precision with table id 0. Only the first table in each segment
    // is checked.
    if (s.marker == 0xDB && s.payload[0] == 0) {
      // The standard luminance table at 20 %: 16 -> 3, 11 -> 2, 12 -> 2 (first entries in zigzag
      // order).
      EXPECT_EQ(s.payload[1], 3);
      EXPECT_EQ(s.payload[2], 2);
      EXPECT_EQ(s.payload[3], 2);
    }
  }
}

TEST(EncodeJpeg, IgnoresAlphaInsteadOfBlending) {
  const RgbaImage transparent = testing::solid_image(16, 16, {20, 200, 90, 0});
  auto jpeg = encode_jpeg(transparent, "/photos/a.png");
  ASSERT_TRUE(jpeg);
  auto decoded = decode_image(ImageFormat::jpeg, *jpeg);
  ASSERT_TRUE(decoded);
  const testing::Pixel p = testing::pixel_at(decoded->image, 8, 8);
  EXPECT_NEAR(p[0], 20, 2);
  EXPECT_NEAR(p[1], 200, 2);
  EXPECT_NEAR(p[2], 90, 2);
}

TEST(EncodeJpeg, ASideBaselineJpegCannotHoldIsImageEncodeFailed) {
  // 65536 is one more than a 16-bit frame dimension holds, and above the 65500 limit the error
  // names.
  auto jpeg = encode_jpeg(RgbaImage::blank(65536, 1), "/photos/wide.png");
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error().to_json_text(),
            AppError::with_path(ErrorCode::imageEncodeFailed, "/photos/wide.png",
                                "Maximum supported image dimension is 65500 pixels")
                .to_json_text());
}

}  // namespace
}  // namespace varaza::imaging
