/*
 * Checks that fit_image scales the longer side down to the limit while keeping the aspect ratio,
 * so 640x480 into 480 gives 480x360. It returns an unchanged copy when the image already fits or
 * the limit is 0.
 */
#include "imaging/fit_image.hpp"

#include <gtest/gtest.h>

#include "support/image_fixtures.hpp"

namespace varaza::imaging {
namespace {

TEST(FitImage, FitsTheLongSideAndOtherwiseCopies) {
  struct Case {
    std::uint32_t w, h, max, out_w, out_h;
  };
  const Case cases[] = {
      {640, 480, 480, 480, 360}, {480, 640, 480, 360, 480}, {481, 1, 480, 480, 1},
      {480, 300, 480, 480, 300}, {300, 200, 480, 300, 200}, {640, 480, 0, 640, 480},
  };
  for (const Case& c : cases) {
    const RgbaImage source = testing::quadrant_image(c.w, c.h);
    const RgbaImage out = fit_image(source, c.max);
    EXPECT_EQ(out.width, c.out_w) << c.w << "x" << c.h << " into " << c.max;
    EXPECT_EQ(out.height, c.out_h);
    // Only unscaled outputs can be compared pixel for pixel.
    if (out.width == c.w && out.height == c.h) {
      EXPECT_EQ(out.pixels, source.pixels);
    }
  }
}

}  // namespace
}  // namespace varaza::imaging
