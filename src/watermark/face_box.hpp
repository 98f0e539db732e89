#pragma once
// A face found on the fitted photo, and how the watermark asks for them.
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/rgba_image.hpp"

namespace varaza {

// One kept face, in pixels of the photo it was found on.
struct FaceBox {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Finds the faces on a photo; the publish wraps its face detector in one, lent for the
// length of one call. An empty function means there is no detector.
using FaceFinder = std::function<std::vector<FaceBox>(const RgbaImage&)>;

}  // namespace varaza
