// Decoding at a reduced scale before the fit must not cost visible quality: against the
// Lanczos fit of the full-size decode, the fitted photo keeps a PSNR of at least 40 dB.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "imaging/decode.hpp"
#include "imaging/resample.hpp"
#include "support/image_fixtures.hpp"

namespace varaza::imaging {
namespace {

using testing::Bytes;
using testing::Pixel;

constexpr double kLeastPsnr = 40;

double psnr(const RgbaImage& a, const RgbaImage& b) {
  double squared = 0;
  std::size_t samples = 0;
  for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c, ++samples) {
      const double d = double(a.pixels[i + c]) - double(b.pixels[i + c]);
      squared += d * d;
    }
  }
  const double mse = squared / static_cast<double>(samples);
  return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// Black and white bars one to eight pixels wide, both ways, a fine chequerboard, thin
// diagonals and rings: edges as hard as a photo can have.
RgbaImage sharp_chart(std::uint32_t width, std::uint32_t height) {
  return testing::pattern_image(width, height, [&](std::uint32_t x, std::uint32_t y) -> Pixel {
    bool white;
    const std::uint32_t band = y * 4 / height;
    if (band == 0)
      white = (x / (1 + x * 8 / width)) % 2 == 0;
    else if (band == 1)
      white = ((x / 3) + (y / 3)) % 2 == 0;
    else if (band == 2)
      white = (x + y) % 16 < 2 || (x + 4 * height - y) % 24 < 3;
    else {
      const double dx = double(x) - width / 2.0, dy = double(y) - height * 7 / 8.0;
      white = static_cast<int>(std::sqrt(dx * dx + dy * dy) / 5) % 2 == 0;
    }
    const std::uint8_t v = white ? 240 : 16;
    return {v, v, std::uint8_t(255 - v), 255};
  });
}

std::optional<Bytes> reference_photo(const char* name) {
  const std::filesystem::path path = std::filesystem::path(VARAZA_FACE_PHOTOS_DIR) / name;
  if (!std::filesystem::exists(path)) return std::nullopt;
  return testing::read_whole_file(path.string());
}

struct Case {
  std::string name;
  ImageFormat format;
  Bytes bytes;
  std::uint32_t max;
};

void expect_close_to_the_full_size_fit(const Case& c) {
  auto full = decode_image(c.format, c.bytes);
  auto fitted = decode_fitted(c.format, c.bytes, c.max);
  ASSERT_TRUE(full) << c.name;
  ASSERT_TRUE(fitted) << c.name;
  const Size target = fit_size(size_of(full->image), c.max);
  ASSERT_EQ(size_of(fitted->image), target) << c.name;
  const double value = psnr(fitted->image, resample(full->image, target));
  std::printf("%s fitted to %u: %u x %u, PSNR %.2f dB\n", c.name.c_str(), c.max, target.width,
              target.height, value);
  EXPECT_GE(value, kLeastPsnr) << c.name;
}

TEST(ShrinkOnLoad, TheFittedPhotoStaysWithinFortyDecibelsOfTheFullSizeFit) {
  const RgbaImage chart = sharp_chart(1600, 1200);
  // The sizes are chosen so that a reduced scale applies: a half for 1600 x 1200 fitted to
  // 200 (800 x 600 is three times 200 x 150 and more), a quarter at 100; for the 512-pixel
  // photos a half at 64 and a quarter at 40.
  std::vector<Case> cases = {
      {"chart jpeg half", ImageFormat::jpeg, testing::jpeg_file(chart, {.quality = 95}), 200},
      {"chart jpeg quarter", ImageFormat::jpeg, testing::jpeg_file(chart, {.quality = 95}), 100},
      {"chart jpeg 4:2:0 half", ImageFormat::jpeg,
       testing::jpeg_file(chart, {.quality = 92, .subsampled = true}), 200},
      {"chart webp half", ImageFormat::webp, testing::webp_file(chart), 200},
      {"chart jpeg full size", ImageFormat::jpeg, testing::jpeg_file(chart, {.quality = 95}), 600},
  };
  for (const char* name : {"grace_hopper.jpg", "grace_hopper_512x512.jpg"}) {
    if (auto photo = reference_photo(name)) {
      cases.push_back({std::string(name) + " half", ImageFormat::jpeg, *photo, 64});
      cases.push_back({std::string(name) + " quarter", ImageFormat::jpeg, *photo, 40});
    }
  }
  if (auto astronaut = reference_photo("astronaut.png")) {
    auto decoded = decode_image(ImageFormat::png, *astronaut);
    ASSERT_TRUE(decoded);
    cases.push_back({"astronaut jpeg 4:2:0 half", ImageFormat::jpeg,
                     testing::jpeg_file(decoded->image, {.quality = 92, .subsampled = true}), 64});
    cases.push_back(
        {"astronaut webp half", ImageFormat::webp, testing::webp_file(decoded->image), 64});
  }
  for (const Case& c : cases) expect_close_to_the_full_size_fit(c);
}

}  // namespace
}  // namespace varaza::imaging
