#pragma once
// An 8-bit grey image lent to the detector: one byte a pixel, rows top to bottom, no padding.
#include <cstdint>

namespace varaza::face {

struct GreyView {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;  // width * height bytes
};

}  // namespace varaza::face
