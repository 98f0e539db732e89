/*
 * Fits an image within `max` with the resampler, returning a copy unchanged when it already fits.
 */
#include "imaging/resize_to_fit.hpp"

#include "imaging/resample.hpp"

namespace varaza::imaging {

RgbaImage resize_to_fit(const RgbaImage& image, std::uint32_t max) {
  const Size target = fit_size(size_of(image), max);
  // Already at the fitted size: the copy skips resampling entirely.
  if (target == size_of(image)) return image;
  return resample(image, target);
}

}  // namespace varaza::imaging
