#pragma once
// SURF-like features of a 40 x 40 patch: sums of 8 signed/absolute gradient channels over the
// 2 x 2 cells of a rectangle from a fixed pool, normalised to unit length.
#include <array>
#include <cstdint>

#include "face/model.hpp"

namespace varaza::face {

class SurfMap {
 public:
  // Builds the channel sums of `patch` (40 x 40 bytes, row-major).
  void compute(const std::uint8_t* patch);

  // The normalised vector of pool rectangle `feature` (0-based) into kSurfFeatureLength floats.
  void feature_vector(int feature, float* out) const;

 private:
  static constexpr int kChannels = 8;
  static constexpr int kRow = kChannels * kWindowSize;

  // Row r holds, for each channel and then each column, the sum over the rows above r; row 0
  // is all zero.
  std::array<std::int32_t, (kWindowSize + 1) * kRow> column_sums_{};
};

}  // namespace varaza::face
