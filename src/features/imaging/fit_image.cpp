/*
 * Resizes an image to fit_size's target with resample, or copies it unchanged when that target
 * equals its size.
 */
#include "imaging/fit_image.hpp"

#include "imaging/resample.hpp"

namespace varaza::imaging {

RgbaImage fit_image(const RgbaImage& image, std::uint32_t max) {
  const Size target = fit_size(size_of(image), max);
  if (target == size_of(image)) return image;
  return resample(image, target);
}

}  // namespace varaza::imaging
