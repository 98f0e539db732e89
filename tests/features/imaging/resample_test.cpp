#include "imaging/resample.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <numeric>

#include "support/image_fixtures.hpp"

namespace varaza::imaging {
namespace {

using testing::Pixel;

TEST(FitSize, ScalesTheLongSideToMaxAndNeverEnlarges) {
  struct Case {
    Size source;
    std::uint32_t max;
    Size fitted;
  };
  const Case cases[] = {
      {{6000, 4000}, 1200, {1200, 800}},
      {{6000, 4000}, 480, {480, 320}},
      {{4000, 6000}, 1200, {800, 1200}},
      {{6000, 4000}, 2048, {2048, 1365}},
      {{640, 480}, 480, {480, 360}},
      {{481, 1}, 480, {480, 1}},  // the short side never drops below 1
      {{1, 100000}, 480, {1, 480}},
      {{480, 300}, 480, {480, 300}},  // already fits
      {{1000, 800}, 1200, {1000, 800}},
      {{6000, 4000}, 0, {6000, 4000}},  // 0: no limit
      {{3, 2}, 2, {2, 1}},              // 1.333 rounds to 1
      {{5, 3}, 2, {2, 1}},              // 1.2 rounds to 1
      {{4, 3}, 2, {2, 2}},              // 1.5 rounds half away from zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_size(c.source, c.max), c.fitted)
        << c.source.width << "x" << c.source.height << " into " << c.max;
  }
}

double mean_of_channel(const RgbaImage& image, int channel) {
  double sum = 0;
  for (std::size_t i = channel; i < image.pixels.size(); i += 4) sum += image.pixels[i];
  return sum / (image.pixels.size() / 4);
}

TEST(Resample, KeepsAConstantImageConstantWhenShrinkingAndEnlarging) {
  const RgbaImage source = testing::solid_image(97, 61, {200, 10, 255, 128});
  for (Size target : {Size{13, 7}, Size{97, 61}, Size{300, 5}, Size{1, 1}, Size{500, 400}}) {
    const RgbaImage out = resample(source, target);
    ASSERT_EQ(size_of(out), target);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
      ASSERT_EQ(testing::pixel_at(out, (i / 4) % target.width, (i / 4) / target.width),
                (Pixel{200, 10, 255, 128}));
    }
  }
}

TEST(Resample, KeepsTheMeanOfAGradientAndTheChannelsApart) {
  const RgbaImage source =
      testing::pattern_image(600, 400, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x * 255 / 599), std::uint8_t(y * 255 / 399), 77, 255};
      });
  const RgbaImage out = resample(source, {120, 80});
  EXPECT_NEAR(mean_of_channel(out, 0), mean_of_channel(source, 0), 1.0);
  EXPECT_NEAR(mean_of_channel(out, 1), mean_of_channel(source, 1), 1.0);
  EXPECT_EQ(mean_of_channel(out, 2), 77);
  EXPECT_EQ(mean_of_channel(out, 3), 255);
  // The gradient still runs the same way along each axis.
  EXPECT_LT(testing::pixel_at(out, 10, 40)[0], testing::pixel_at(out, 100, 40)[0]);
  EXPECT_LT(testing::pixel_at(out, 60, 10)[1], testing::pixel_at(out, 60, 70)[1]);
}

TEST(Resample, SharpEdgesRingButStayInRange) {
  // Lanczos overshoots next to an edge; the results are clamped, not wrapped.
  const RgbaImage source =
      testing::pattern_image(64, 4, [](std::uint32_t x, std::uint32_t) -> Pixel {
        return x < 32 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
      });
  const RgbaImage out = resample(source, {200, 4});
  std::uint8_t darkest = 255, lightest = 0;
  for (std::uint32_t x = 0; x < 200; ++x) {
    darkest = std::min(darkest, testing::pixel_at(out, x, 2)[0]);
    lightest = std::max(lightest, testing::pixel_at(out, x, 2)[0]);
  }
  EXPECT_EQ(darkest, 0);
  EXPECT_EQ(lightest, 255);
  EXPECT_EQ(testing::pixel_at(out, 0, 0)[0], 0);
  EXPECT_EQ(testing::pixel_at(out, 199, 0)[0], 255);
}

// bytes_needed is what decoding refuses images by, so it must cover what a Resampler holds
// once every row is in (its tables, rows and image, all still alive), for ordinary and
// extreme shapes alike.
TEST(Resampler, HoldsNoMoreThanItsBytesNeeded) {
  const std::pair<Size, Size> fits[] = {
      {{6000, 4000}, {2048, 1365}},
      {{4'000'000, 2}, {1600, 1}},
      {{1, 1'000'000}, {1, 1600}},
      {{10, 10}, {90, 90}},
      {{3, 2}, {2, 1}},
  };
  for (const auto& [source, target] : fits) {
    const RgbaImage row = testing::solid_image(source.width, 1, {10, 20, 30, 255});
    const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    Resampler resampler(source, target);
    for (std::uint32_t y = 0; y < source.height; ++y) resampler.push_rows(row.pixels.data(), 1);
    const std::size_t held = mallinfo2().uordblks + mallinfo2().hblkhd - before;
    EXPECT_LE(held, Resampler::bytes_needed(source, target))
        << source.width << "x" << source.height << " to " << target.width << "x" << target.height;
    EXPECT_EQ(resampler.finish().pixels.size(), std::size_t{target.width} * target.height * 4);
  }
}

TEST(Resampler, GivesTheSameResultWhateverTheRowsArriveIn) {
  const RgbaImage source =
      testing::pattern_image(150, 257, [](std::uint32_t x, std::uint32_t y) -> Pixel {
        return {std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y),
                std::uint8_t(x + 2 * y)};
      });
  const RgbaImage whole = resample(source, {47, 90});
  Resampler streamed({150, 257}, {47, 90});
  std::uint32_t row = 0;
  for (std::uint32_t step = 1; row < source.height; step = step * 2 + 1) {
    const std::uint32_t count = std::min(step, source.height - row);
    streamed.push_rows(source.row(row), count);
    row += count;
  }
  EXPECT_EQ(streamed.finish().pixels, whole.pixels);
}

}  // namespace
}  // namespace varaza::imaging
