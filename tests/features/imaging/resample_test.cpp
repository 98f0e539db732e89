#include "imaging/resample.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <numeric>
#include <string>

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
      {{1, 17'292'396}, 2048, {1, 2048}},
      {{17'292'396, 1}, 2048, {2048, 1}},
      {{100, 1}, 3, {3, 1}},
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

// `source` rows, each `row`, through a Resampler to `target`, in bands of up to 4096 rows.
RgbaImage resample_rows(Size source, Size target,
                        const std::function<Pixel(std::uint32_t x, std::uint32_t y)>& pixel) {
  Resampler resampler(source, target);
  std::vector<std::uint8_t> band;
  for (std::uint32_t y = 0; y < source.height;) {
    const std::uint32_t count = std::min<std::uint32_t>(4096, source.height - y);
    band.resize(std::size_t{count} * source.width * 4);
    for (std::uint32_t r = 0; r < count; ++r) {
      for (std::uint32_t x = 0; x < source.width; ++x) {
        const Pixel p = pixel(x, y + r);
        std::copy(p.begin(), p.end(), band.begin() + (std::size_t{r} * source.width + x) * 4);
      }
    }
    resampler.push_rows(band.data(), count);
    y += count;
  }
  return resampler.finish();
}

// Beyond eight times an axis is first shrunk by averaging whole blocks, the last one of
// them partial for most sizes.
const std::pair<Size, Size> kFarFits[] = {
    {{1, 17'292'396}, {1, 2048}},  // 8,443 times down
    {{100, 1}, {3, 1}},            // 33 times across
    {{5003, 7}, {64, 1}},          // across only; down is 7 times
    {{2001, 1999}, {17, 17}},      // both
    {{9, 1000}, {9, 111}},         // just over eight times
};

TEST(Resample, FarFitsKeepAConstantImageConstant) {
  for (const auto& [source, target] : kFarFits) {
    const RgbaImage out = resample_rows(source, target, [](std::uint32_t, std::uint32_t) -> Pixel {
      return {200, 10, 255, 128};
    });
    ASSERT_EQ(size_of(out), target);
    for (std::uint32_t i = 0; i < target.width * target.height; ++i) {
      ASSERT_EQ(testing::pixel_at(out, i % target.width, i / target.width),
                (Pixel{200, 10, 255, 128}))
          << source.width << "x" << source.height << " pixel " << i;
    }
  }
}

// A gradient along each axis comes out as the gradient at each output pixel's centre, so the
// blocks sit where their samples do, the partial last block included; the mean stays.
TEST(Resample, FarFitsKeepAGradientInPlace) {
  for (const auto& fit : kFarFits) {
    const Size source = fit.first, target = fit.second;  // captured below, unlike bindings
    SCOPED_TRACE(std::to_string(source.width) + "x" + std::to_string(source.height));
    const auto along = [](std::uint32_t i, std::uint32_t length) {
      return length == 1 ? 128.0 : 255.0 * (i + 0.5) / length;
    };
    const RgbaImage out =
        resample_rows(source, target, [&](std::uint32_t x, std::uint32_t y) -> Pixel {
          return {std::uint8_t(along(x, source.width)), std::uint8_t(along(y, source.height)), 77,
                  255};
        });
    // Away from the edges, where the kernel is cut off.
    const auto margin = [](std::uint32_t length) {
      return length < 3 ? 0 : std::max<std::uint32_t>(1, length / 8);
    };
    const std::uint32_t mx = margin(target.width), my = margin(target.height);
    for (std::uint32_t y = my; y < target.height - my; ++y) {
      for (std::uint32_t x = mx; x < target.width - mx; ++x) {
        const Pixel p = testing::pixel_at(out, x, y);
        ASSERT_NEAR(p[0], along(x, target.width) - 0.5, 1.0) << x << "," << y;
        ASSERT_NEAR(p[1], along(y, target.height) - 0.5, 1.0) << x << "," << y;
      }
    }
    const auto source_mean = [&](std::uint32_t length) {
      double sum = 0;
      for (std::uint32_t i = 0; i < length; ++i) sum += std::uint8_t(along(i, length));
      return sum / length;
    };
    EXPECT_NEAR(mean_of_channel(out, 0), source_mean(source.width), 1.0);
    EXPECT_NEAR(mean_of_channel(out, 1), source_mean(source.height), 1.0);
    EXPECT_EQ(mean_of_channel(out, 2), 77);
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
      {{20'000, 30}, {64, 1}},
      {{3000, 2500}, {100, 83}},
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

// FNV-1a of the image's bytes.
std::uint64_t digest(const RgbaImage& image) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::uint8_t byte : image.pixels) hash = (hash ^ byte) * 1099511628211u;
  return hash;
}

RgbaImage noisy_image(std::uint32_t width, std::uint32_t height) {
  return testing::pattern_image(width, height, [](std::uint32_t x, std::uint32_t y) -> Pixel {
    const std::uint32_t h = (x * 374761393u + y * 668265263u) ^ (x * y);
    return {std::uint8_t(x * 3 + y), std::uint8_t(h >> 7), std::uint8_t((x ^ y) * 5),
            std::uint8_t(255 - (h >> 13))};
  });
}

// Lanczos alone fits by up to eight times on each axis: those fits keep the bytes they have
// always had (the digests were taken before the block averaging beyond that existed).
TEST(Resample, FitsWithinEightTimesKeepTheirBytes) {
  struct Case {
    Size source;
    Size target;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {{640, 480}, {80, 60}, 15368175586326743953u},  // exactly eight times
      {{600, 400}, {120, 80}, 15011692890439771520u},
      {{150, 257}, {47, 90}, 4080351669039550385u},
      {{481, 1}, {480, 1}, 2090414991750593028u},
      {{10, 10}, {90, 90}, 5201941272683543086u},         // enlarged
      {{2048, 1365}, {480, 320}, 10321035835765517666u},  // the thumbnail of a fitted photo
      {{3000, 2000}, {2048, 1365}, 1029515246475185840u},
      {{64, 4}, {200, 4}, 8072295527524774451u},
      {{1, 800}, {1, 100}, 1225290127746886015u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digest(resample(noisy_image(c.source.width, c.source.height), c.target)), c.digest)
        << c.source.width << "x" << c.source.height << " to " << c.target.width << "x"
        << c.target.height;
  }
}

// The tables of a fit follow the fitted size, not the factor: a picture of extreme shape
// needs what its square twin of the same pixels does, or less, however tall it is.
TEST(Resampler, NeedsNoMoreForAnExtremeShapeThanForItsSquareTwin) {
  const std::uint64_t twin = Resampler::bytes_needed({4158, 4159}, {2048, 2048});
  for (std::uint32_t height : {20'000u, 17'292'396u, 4'000'000'000u}) {
    EXPECT_LE(Resampler::bytes_needed({1, height}, {1, 2048}), twin / 2) << height;
    EXPECT_LE(Resampler::bytes_needed({height, 1}, {2048, 1}), twin / 2) << height;
  }
}

TEST(Resampler, GivesTheSameResultWhateverTheRowsArriveIn) {
  for (const auto& [size, target] :
       {std::pair{Size{150, 257}, Size{47, 90}}, std::pair{Size{150, 2570}, Size{15, 90}}}) {
    const RgbaImage source = testing::pattern_image(
        size.width, size.height, [](std::uint32_t x, std::uint32_t y) -> Pixel {
          return {std::uint8_t(x * 7 + y), std::uint8_t(y * 3), std::uint8_t(x ^ y),
                  std::uint8_t(x + 2 * y)};
        });
    const RgbaImage whole = resample(source, target);
    Resampler streamed(size, target);
    std::uint32_t row = 0;
    for (std::uint32_t step = 1; row < source.height; step = step * 2 + 1) {
      const std::uint32_t count = std::min(step, source.height - row);
      streamed.push_rows(source.row(row), count);
      row += count;
    }
    EXPECT_EQ(streamed.finish().pixels, whole.pixels) << size.height;
  }
}

}  // namespace
}  // namespace varaza::imaging
