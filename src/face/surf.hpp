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
  static constexpr int kSide = kWindowSize + 1;  // a zero row and column lead the sums

  // Inclusive sums over the rectangle from the origin, channel-interleaved.
  std::array<std::int32_t, kSide * kSide * kChannels> integral_{};
};

}  // namespace varaza::face
