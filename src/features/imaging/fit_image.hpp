#pragma once
// The published photo and its thumbnail fitted to their long side.
#include <cstdint>

#include "imaging/rgba_image.hpp"

namespace varaza::imaging {

// `image` scaled into a `max` x `max` square with its aspect ratio kept (Lanczos, a = 3),
// the sizes of fit_size: the long side becomes exactly `max`. An unchanged copy
// when `max` is 0 or the long side is at most `max`: photos are never enlarged.
RgbaImage fit_image(const RgbaImage& image, std::uint32_t max);

}  // namespace varaza::imaging
