/*
 * Returns a copy when fit_size for max keeps the image's size, and otherwise resamples the image
 * to that size.
 */
#include "watermark/resize_to_fit.hpp"

#include "imaging/resample.hpp"

namespace varaza::watermark {

RgbaImage resize_to_fit(const RgbaImage& image, std::uint32_t max) {
  const imaging::Size target = imaging::fit_size(imaging::size_of(image), max);
  if (target == imaging::size_of(image)) return image;
  return imaging::resample(image, target);
}

}  // namespace varaza::watermark
