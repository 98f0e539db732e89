// Patches cut for the later stages: the box's pixels, black outside the image, resampled to
// 40 x 40 with edges anchored, weights unclamped and results wrapped to 8 bits.
#include "face/bilinear.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace varaza::face {
namespace {

// The box cut out whole (black outside), then resampled pixel by pixel as the rule reads.
std::vector<std::uint8_t> plain_patch(GreyView image, const ScoredBox& box) {
  const auto source = [&](int i, int j) -> double {
    const int x = box.x + i;
    const int y = box.y + j;
    return x >= 0 && y >= 0 && x < image.width && y < image.height
               ? image.pixels[y * image.width + x]
               : 0;
  };
  std::vector<std::uint8_t> patch(kPatchPixels);
  const double rx = static_cast<double>(box.width) / kWindowSize;
  const double ry = static_cast<double>(box.height) / kWindowSize;
  for (int y = 0; y < kWindowSize; ++y) {
    for (int x = 0; x < kWindowSize; ++x) {
      if (box.width == kWindowSize && box.height == kWindowSize) {
        patch[y * kWindowSize + x] = static_cast<std::uint8_t>(source(x, y));
        continue;
      }
      const double u = rx * x;
      const double v = ry * y;
      const int i = std::min(static_cast<int>(u), box.width - 2);
      const int j = std::min(static_cast<int>(v), box.height - 2);
      const double a = u - i;
      const double b = v - j;
      const double value = (1 - b) * ((1 - a) * source(i, j) + a * source(i + 1, j)) +
                           b * ((1 - a) * source(i, j + 1) + a * source(i + 1, j + 1));
      patch[y * kWindowSize + x] = static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
    }
  }
  return patch;
}

std::vector<std::uint8_t> textured(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[y * width + x] = static_cast<std::uint8_t>((x * 37 + y * 11 + x * y) % 256);
  }
  return pixels;
}

TEST(FacePatch, MatchesThePlainRuleInsideAtAndPastTheEdges) {
  const std::vector<std::uint8_t> pixels = textured(120, 90);
  const GreyView image{120, 90, pixels.data()};
  const ScoredBox boxes[] = {
      {10, 10, 40, 40, 0},  {-7, 3, 40, 40, 0},  {100, -12, 40, 40, 0},   {90, 70, 40, 40, 0},
      {200, 10, 40, 40, 0}, {0, 0, 120, 90, 0},  {-30, -20, 100, 100, 0}, {5, 6, 57, 57, 0},
      {60, 50, 33, 33, 0},  {-3, 70, 20, 20, 0}, {110, 80, 2, 2, 0},      {7, 9, 41, 39, 0},
  };
  PatchScratch scratch;
  for (const ScoredBox& box : boxes) {
    std::vector<std::uint8_t> patch(kPatchPixels);
    cut_patch(image, box, scratch, patch.data());
    EXPECT_EQ(patch, plain_patch(image, box))
        << box.x << "," << box.y << " " << box.width << "x" << box.height;
  }
}

TEST(FacePatch, WrapsAnExtrapolatedValueToItsLowByte) {
  // Enlarging a 20-pixel box: the last column extrapolates -0.5 * 255 + 1.5 * 0 = -127.5,
  // truncated to -127 and stored as its low byte, 129.
  std::vector<std::uint8_t> pixels(20 * 20, 255);
  for (int y = 0; y < 20; ++y) pixels[y * 20 + 19] = 0;
  PatchScratch scratch;
  std::vector<std::uint8_t> patch(kPatchPixels);
  cut_patch({20, 20, pixels.data()}, {0, 0, 20, 20, 0}, scratch, patch.data());
  for (int y = 0; y < kWindowSize; ++y) EXPECT_EQ(patch[y * kWindowSize + 39], 129) << y;
  EXPECT_EQ(patch[0], 255);
}

}  // namespace
}  // namespace varaza::face
