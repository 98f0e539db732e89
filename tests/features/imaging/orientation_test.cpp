#include "imaging/orientation.hpp"

#include <gtest/gtest.h>

#include "support/image_fixtures.hpp"

namespace varaza::imaging {
namespace {

using testing::Pixel;

// A 3 x 2 image whose pixel (x, y) holds x and y in its red and green channels.
RgbaImage labelled() {
  return testing::pattern_image(3, 2, [](std::uint32_t x, std::uint32_t y) -> Pixel {
    return {std::uint8_t(x), std::uint8_t(y), 0, 255};
  });
}

// The stored image as the rows, left to right, that come out upright, each cell "xy" of
// the source pixel: what each EXIF value means, written out by hand.
struct Case {
  Orientation orientation;
  std::vector<std::vector<std::string>> rows;
};

TEST(ApplyOrientation, TurnsTheImageUprightForAllEightValues) {
  const Case cases[] = {
      {Orientation::upright, {{"00", "10", "20"}, {"01", "11", "21"}}},
      {Orientation::mirror_horizontal, {{"20", "10", "00"}, {"21", "11", "01"}}},
      {Orientation::rotate_180, {{"21", "11", "01"}, {"20", "10", "00"}}},
      {Orientation::mirror_vertical, {{"01", "11", "21"}, {"00", "10", "20"}}},
      {Orientation::transpose, {{"00", "01"}, {"10", "11"}, {"20", "21"}}},
      {Orientation::rotate_90, {{"01", "00"}, {"11", "10"}, {"21", "20"}}},
      {Orientation::transverse, {{"21", "20"}, {"11", "10"}, {"01", "00"}}},
      {Orientation::rotate_270, {{"20", "21"}, {"10", "11"}, {"00", "01"}}},
  };
  for (const Case& c : cases) {
    const RgbaImage turned = apply_orientation(labelled(), c.orientation);
    ASSERT_EQ(turned.height, c.rows.size()) << static_cast<int>(c.orientation);
    ASSERT_EQ(turned.width, c.rows[0].size());
    for (std::uint32_t y = 0; y < turned.height; ++y) {
      for (std::uint32_t x = 0; x < turned.width; ++x) {
        const Pixel p = testing::pixel_at(turned, x, y);
        EXPECT_EQ(std::to_string(p[0]) + std::to_string(p[1]), c.rows[y][x])
            << "orientation " << static_cast<int>(c.orientation) << " at " << x << "," << y;
      }
    }
  }
}

TEST(ApplyOrientation, TurnsImagesLargerThanOneTile) {
  const RgbaImage source = testing::quadrant_image(200, 130);
  const RgbaImage turned = apply_orientation(source, Orientation::rotate_90);
  ASSERT_EQ(turned.width, 130u);
  ASSERT_EQ(turned.height, 200u);
  // Rotating clockwise brings the bottom-left (blue) quarter to the top-left.
  EXPECT_EQ(testing::pixel_at(turned, 10, 10), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(testing::pixel_at(turned, 120, 190), (Pixel{0, 255, 0, 255}));
}

TEST(ExifOrientation, ReadsTagTwoSeventyFourInEitherByteOrder) {
  for (bool big_endian : {true, false}) {
    for (bool header : {true, false}) {
      for (std::uint16_t value = 1; value <= 8; ++value) {
        EXPECT_EQ(exif_orientation(testing::exif_with_orientation(value, big_endian, header)),
                  static_cast<Orientation>(value));
      }
    }
  }
}

TEST(ExifOrientation, AnythingUnreadableOrUnknownIsUpright) {
  using Bytes = testing::Bytes;
  Bytes cut = testing::exif_with_orientation(6);
  cut.resize(cut.size() - 10);
  const Bytes cases[] = {
      testing::exif_with_orientation(0),
      testing::exif_with_orientation(9),
      cut,
      Bytes{'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF},    // directory beyond the end
      Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0},  // header cut before the directory offset
      Bytes{'M', 'M', 0, 42, 0, 0},
      Bytes{'X', 'X', 1, 2},
      Bytes{},
  };
  for (const Bytes& exif : cases) EXPECT_EQ(exif_orientation(exif), Orientation::upright);
}

}  // namespace
}  // namespace varaza::imaging
