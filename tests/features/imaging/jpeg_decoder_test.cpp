#include <gtest/gtest.h>

#include <string>

#include "imaging/decode.hpp"
#include "support/costly_layouts.hpp"

namespace varaza::imaging {
namespace {

// Each scan is a pass over every block of the image, however few bytes it takes: a file
// is read with at most 500 of them, and one with more is refused at the first past that.
TEST(JpegScans, AFileIsReadWithAtMostFiveHundredScans) {
  for (const int scans : {2, 500, 501, 5000}) {
    SCOPED_TRACE(scans);
    auto decoded = decode_image(ImageFormat::jpeg, testing::jpeg_with_repeated_scan(64, 48, scans));
    if (scans <= 500) {
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded->image.width, 64u);
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "the JPEG file has more than 500 scans, more than any photo needs");
  }
}

}  // namespace
}  // namespace varaza::imaging
