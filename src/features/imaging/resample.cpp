#include "imaging/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/resample_kernels.hpp"
#include "runtime/runtime.hpp"

namespace varaza::imaging {
namespace {

constexpr double kLobes = 3;
// Source rows horizontally resampled per parallel step.
constexpr std::uint32_t kBandRows = 128;
// Output columns one vertical step writes: narrow enough for the window's part of the ring
// to stay in the core's own cache while every output row of the step reads it.
constexpr std::uint32_t kSpanColumns = 64;
// The least work, in taps (one source pixel weighed into one output pixel), worth a thread of
// its own in either pass: far more than waking a helper costs. A band of a 6000-pixel photo
// fitted to 2048 (64 rows of 36,000 taps) then takes one helper for its rows and none for its
// columns; waking every core for each pass came to two thousand wake-ups a photo on eight
// cores, and slowed the decoder beside it.
constexpr std::size_t kTapsPerThread = std::size_t{1} << 20;
// The float copies of source rows the horizontal pass converts at once, one per thread: so
// many threads take a very wide row that together they stay within this.
constexpr std::uint64_t kFloatRowsBytes = std::uint64_t{16} << 20;

double lanczos(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= kLobes) return 0;
  const double pi_x = std::numbers::pi * x;
  return kLobes * std::sin(pi_x) * std::sin(pi_x / kLobes) / (pi_x * pi_x);
}

// When shrinking, the kernel is stretched over the source so every sample contributes.
double kernel_stretch(std::uint32_t source, std::uint32_t target) {
  return std::max(static_cast<double>(source) / target, 1.0);
}

// The most source samples one output index weighs: those within the kernel's reach on
// either side of its centre, one more at each end for rounding, and never more than exist.
std::uint64_t widest_window(std::uint32_t source, std::uint32_t target) {
  const double reach = kLobes * kernel_stretch(source, target);
  return std::min<std::uint64_t>(source, static_cast<std::uint64_t>(2 * reach) + 3);
}

// What taps_for allocates: its tables reserved whole, so nothing grows past them.
std::uint64_t taps_bytes(std::uint32_t source, std::uint32_t target) {
  const std::uint64_t window = widest_window(source, target);
  return std::uint64_t{target} * (3 * sizeof(std::uint32_t) + window * sizeof(float)) +
         window * sizeof(double);
}

Taps taps_for(std::uint32_t source, std::uint32_t target) {
  const double scale = static_cast<double>(source) / target;
  const double stretch = kernel_stretch(source, target);
  const double reach = kLobes * stretch;
  const std::size_t window_bound = widest_window(source, target);
  Taps taps;
  taps.first.reserve(target);
  taps.count.reserve(target);
  taps.offset.reserve(target);
  taps.weights.reserve(std::size_t{target} * window_bound);
  std::vector<double> window;
  window.reserve(window_bound);
  for (std::uint32_t i = 0; i < target; ++i) {
    const double center = (i + 0.5) * scale;
    // Source sample j sits at j + 0.5; keep only those inside the kernel's support.
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(center - reach - 0.5)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(source, std::ceil(center + reach)));
    window.clear();
    std::int64_t first = -1;
    double sum = 0;
    for (std::int64_t j = lo; j < hi; ++j) {
      const double weight = lanczos((j + 0.5 - center) / stretch);
      if (weight == 0 && first < 0) continue;
      if (first < 0) first = j;
      window.push_back(weight);
      sum += weight;
    }
    while (!window.empty() && window.back() == 0) window.pop_back();
    taps.first.push_back(static_cast<std::uint32_t>(first));
    taps.count.push_back(static_cast<std::uint32_t>(window.size()));
    taps.offset.push_back(static_cast<std::uint32_t>(taps.weights.size()));
    for (double weight : window) taps.weights.push_back(static_cast<float>(weight / sum));
    taps.widest = std::max(taps.widest, static_cast<std::uint32_t>(window.size()));
  }
  return taps;
}

// `count` RGBA pixels as floats. The compiler turns a generic byte-to-float conversion
// into one scalar conversion per channel; SSE2's unpacking does four pixels in a few steps.
void widen_to_floats(const std::uint8_t* pixels, std::uint32_t count, Float4* out) {
  std::uint32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= count; x += 4, pixels += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    _mm_store_ps(reinterpret_cast<float*>(out + x), _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    _mm_store_ps(reinterpret_cast<float*>(out + x + 1),
                 _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_store_ps(reinterpret_cast<float*>(out + x + 2),
                 _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_store_ps(reinterpret_cast<float*>(out + x + 3),
                 _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < count; ++x, pixels += 4) {
    out[x] = Float4{float(pixels[0]), float(pixels[1]), float(pixels[2]), float(pixels[3])};
  }
}

// The threads, one float row each, the horizontal pass of `source` runs on at most.
std::uint32_t float_rows_for(Size source) {
  const std::uint64_t row_bytes = std::uint64_t{source.width} * sizeof(Float4);
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      kFloatRowsBytes / row_bytes, 1, std::min<std::uint32_t>(kBandRows, source.height)));
}

}  // namespace

// Horizontally resampled rows wait in a ring until every output row that needs them is
// written; pushing at most kBandRows between two drains keeps the ring at kBandRows plus
// the tallest vertical window.
struct Resampler::State {
  Size source;
  Size target;
  Taps columns;
  Taps rows;
  std::uint32_t ring_rows;
  std::vector<Float4> ring;
  std::vector<Float4> float_rows;  // made as the threads first need them
  std::uint32_t pushed = 0;        // source rows received
  std::uint32_t written = 0;       // output rows finished
  RgbaImage out;
  RowsFinished on_rows;
  const ResampleKernels& kernels = resample_kernels();

  State(Size source_size, Size target_size, RowsFinished finished)
      : source(source_size),
        target(target_size),
        columns(taps_for(source.width, target.width)),
        rows(taps_for(source.height, target.height)),
        ring_rows(kBandRows + rows.widest),
        ring(std::size_t{ring_rows} * target.width),
        out(RgbaImage::blank(target.width, target.height)),
        on_rows(std::move(finished)) {}

  Float4* ring_row(std::uint32_t source_row) {
    return ring.data() + std::size_t{source_row % ring_rows} * target.width;
  }

  // `converted` holds one source row as floats.
  void resample_row(const std::uint8_t* pixels, Float4* converted, Float4* into) {
    widen_to_floats(pixels, source.width, converted);
    kernels.weigh_row(converted, columns, into);
  }

  // Output rows [from, to), columns [x, x + width).
  void write_span(std::uint32_t from, std::uint32_t to, std::uint32_t x, std::uint32_t width) {
    std::vector<const Float4*> lines(rows.widest);
    for (std::uint32_t y = from; y < to; ++y) {
      const std::uint32_t count = rows.count[y];
      for (std::uint32_t k = 0; k < count; ++k) lines[k] = ring_row(rows.first[y] + k) + x;
      kernels.weigh_rows(lines.data(), rows.weights.data() + rows.offset[y], count, width,
                         out.at(x, y));
    }
  }

  // Writes every output row whose vertical window has fully arrived.
  void drain() {
    std::uint32_t ready = written;
    while (ready < target.height && rows.first[ready] + rows.count[ready] <= pushed) ++ready;
    if (ready == written) return;
    const std::uint32_t from = written;
    const std::uint32_t spans = (target.width + kSpanColumns - 1) / kSpanColumns;
    std::size_t taps = 0;
    for (std::uint32_t y = from; y < ready; ++y) taps += rows.count[y];
    taps *= target.width;
    runtime::parallel_for(spans, runtime::threads_worth(taps, kTapsPerThread),
                          [&](std::size_t span) {
                            const auto x = static_cast<std::uint32_t>(span) * kSpanColumns;
                            write_span(from, ready, x, std::min(kSpanColumns, target.width - x));
                          });
    written = ready;
    if (on_rows) on_rows(out, from, ready);
  }
};

Resampler::Resampler(Size source, Size target, RowsFinished on_rows) {
  if (source.width == 0 || source.height == 0 || target.width == 0 || target.height == 0) {
    throw std::invalid_argument("resampling needs non-empty images");
  }
  state_ = std::make_unique<State>(source, target, std::move(on_rows));
}

Resampler::~Resampler() = default;

std::uint64_t Resampler::bytes_needed(Size source, Size target) {
  const std::uint64_t row_window = widest_window(source.height, target.height);
  const std::uint64_t ring = (kBandRows + row_window) * target.width * sizeof(Float4);
  const std::uint64_t float_rows =
      std::uint64_t{float_rows_for(source)} * source.width * sizeof(Float4);
  // write_span's row pointers, on one thread per span at most.
  const std::uint64_t spans = (target.width + kSpanColumns - 1) / kSpanColumns;
  const std::uint64_t lines = spans * row_window * sizeof(const Float4*);
  // Its own state and the allocator's bookkeeping, whatever the size.
  constexpr std::uint64_t kFixedBytes = 64 << 10;
  return taps_bytes(source.width, target.width) + taps_bytes(source.height, target.height) + ring +
         float_rows + lines + std::uint64_t{target.width} * target.height * 4 + kFixedBytes;
}

void Resampler::push_rows(const std::uint8_t* rows, std::uint32_t count) {
  State& s = *state_;
  const std::size_t row_bytes = std::size_t{s.source.width} * 4;
  while (count > 0) {
    const std::uint32_t band = std::min(count, kBandRows);
    const std::uint32_t first = s.pushed;
    const std::size_t taps = std::size_t{band} * s.columns.weights.size();
    const std::size_t threads = std::min<std::size_t>(runtime::threads_worth(taps, kTapsPerThread),
                                                      float_rows_for(s.source));
    if (s.float_rows.size() < threads * s.source.width) {
      s.float_rows = {};  // let go of the old rows before making the new ones
      s.float_rows.resize(threads * s.source.width);
    }
    runtime::parallel_for_slots(band, threads, [&](std::size_t i, std::size_t slot) {
      s.resample_row(rows + i * row_bytes, s.float_rows.data() + slot * s.source.width,
                     s.ring_row(first + static_cast<std::uint32_t>(i)));
    });
    s.pushed += band;
    rows += band * row_bytes;
    count -= band;
    s.drain();
  }
}

RgbaImage Resampler::finish() {
  if (state_->written != state_->target.height) {
    throw std::logic_error("resampler finished before every source row arrived");
  }
  return std::move(state_->out);
}

Size fit_size(Size source, std::uint32_t max) {
  if (max == 0 || std::max(source.width, source.height) <= max || source.width == 0 ||
      source.height == 0) {
    return source;
  }
  const double ratio =
      std::min(static_cast<double>(max) / source.width, static_cast<double>(max) / source.height);
  const auto scaled = [ratio](std::uint32_t length) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(length * ratio)));
  };
  return {scaled(source.width), scaled(source.height)};
}

RgbaImage resample(const RgbaImage& image, Size target) {
  Resampler resampler(size_of(image), target);
  resampler.push_rows(image.pixels.data(), image.height);
  return resampler.finish();
}

}  // namespace varaza::imaging
