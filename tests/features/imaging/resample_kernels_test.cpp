/*
 * Checks that every resample kernel version this processor can run gives the same bits as the
 * baseline, which comes first in the list. For each width and tap count, random taps are built
 * over one random line of 300 pixels. The baseline's weigh_row and weigh_rows outputs become the
 * reference, and each version's outputs must match them exactly.
 */
#include "imaging/resample_kernels.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varaza::imaging {
namespace {

// Taps of random weights over a random line: the versions must agree to the bit, whatever
// the tap counts (odd, below and above eight, differing between neighbours as at the
// edges) and widths (not a multiple of the registers' pixels).
TEST(ResampleKernels, EveryVersionGivesTheBaselinesBits) {
  const auto kernels = runnable_resample_kernels();
  // The baseline's results are the reference, so it must lead the list.
  ASSERT_EQ(kernels.front()->name, "baseline");
  if (kernels.size() == 1) GTEST_SKIP() << "this processor runs the baseline only";

  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(0, 255), weight(-0.2f, 1.0f);
  constexpr std::uint32_t kLine = 300;
  std::vector<Float4> line(kLine);
  for (Float4& pixel : line)
    pixel = Float4{sample(random), sample(random), sample(random), sample(random)};

  for (const std::uint32_t width : {1u, 7u, 8u, 9u, 61u}) {
    for (const std::uint32_t count : {1u, 2u, 3u, 8u, 9u, 17u, 26u}) {
      Taps taps;
      for (std::uint32_t i = 0; i < width; ++i) {
        // Pixels 3, 8, 13 and so on take one more tap, so neighbours differ: with count 8 they
        // take 9.
        const std::uint32_t taps_here = i % 5 == 3 ? count + 1 : count;
        // The first tap is drawn so that first plus taps_here stays within the line.
        taps.first.push_back(
            std::uniform_int_distribution<std::uint32_t>(0, kLine - taps_here)(random));
        taps.count.push_back(taps_here);
        taps.offset.push_back(static_cast<std::uint32_t>(taps.weights.size()));
        for (std::uint32_t k = 0; k < taps_here; ++k) taps.weights.push_back(weight(random));
      }
      std::vector<const Float4*> lines;
      // The lines start 3 pixels apart: with count 26 the last starts at pixel 75, and width 61
      // still ends within the 300.
      for (std::uint32_t k = 0; k < count; ++k) lines.push_back(line.data() + k * 3);

      std::vector<Float4> expected_row(width), row(width);
      std::vector<std::uint8_t> expected_bytes(width * 4), bytes(width * 4);
      kernels.front()->weigh_row(line.data(), taps, expected_row.data());
      kernels.front()->weigh_rows(lines.data(), taps.weights.data(), count, width,
                                  expected_bytes.data());
      for (const ResampleKernels* version : kernels) {
        version->weigh_row(line.data(), taps, row.data());
        version->weigh_rows(lines.data(), taps.weights.data(), count, width, bytes.data());
        for (std::uint32_t i = 0; i < width; ++i) {
          for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(row[i][c], expected_row[i][c])
                << version->name << " width " << width << " count " << count;
          }
        }
        ASSERT_EQ(bytes, expected_bytes)
            << version->name << " width " << width << " count " << count;
      }
    }
  }
}

}  // namespace
}  // namespace varaza::imaging
