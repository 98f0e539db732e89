#pragma once
// Lanczos (a = 3) resampling of RGBA images, each channel on its own (straight alpha), in
// two separable passes with float intermediates. An axis fitted by more than eight times is
// first shrunk by a whole factor (the mean of each block of source samples), leaving Lanczos
// four to eight times: the work then follows the pixels, whatever the shape.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/rgba_image.hpp"
#include "imaging/size.hpp"

namespace varaza::imaging {

inline Size size_of(const RgbaImage& image) { return {image.width, image.height}; }

// `source` fitted into a `max` x `max` square with its aspect ratio kept: ratio =
// min(max / width, max / height) in doubles, each side rounded (halves away from zero) and
// at least 1. `source` itself when `max` is 0, when its longer side is at most `max` (never
// enlarged) or when it has no pixels.
Size fit_size(Size source, std::uint32_t max);

// Told of output rows [from, to) of `image` once they are final, top to bottom, band after
// band; it may change them.
using RowsFinished = std::function<void(RgbaImage& image, std::uint32_t from, std::uint32_t to)>;

// Resamples a stream of source rows, pushed top to bottom in groups of any size, into a
// `target` image. Memory stays at a few dozen intermediate rows whatever the source
// height, so a decoder can feed it without ever holding the whole source. The passes run
// on runtime::parallel_for, on the threads their work is worth; `on_rows`, when given, runs
// after each band of output rows.
// Both sizes must be non-empty.
class Resampler {
 public:
  Resampler(Size source, Size target, RowsFinished on_rows = {});
  ~Resampler();
  // The most memory a Resampler from `source` to `target` allocates (its tables, its rows
  // and the image it makes), whatever the processor: for refusing before it is built.
  static std::uint64_t bytes_needed(Size source, Size target);
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // The next `count` source rows, tightly packed RGBA.
  void push_rows(const std::uint8_t* rows, std::uint32_t count);
  // The result, once every source row was pushed.
  RgbaImage finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `image` resampled to exactly `target`; the same arithmetic as a Resampler fed row by row.
RgbaImage resample(const RgbaImage& image, Size target);

}  // namespace varaza::imaging
