#pragma once
// The width and height of an image in pixels: what decoders tell, fits aim at and the
// resampler's parts share, below all of them.
#include <cstdint>

namespace varaza::imaging {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

}  // namespace varaza::imaging
