#include "imaging/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/runtime.hpp"

namespace varaza::imaging {
namespace {

// One pixel's four channels in one SSE register, and as stored.
using Float4 = float __attribute__((vector_size(16)));

constexpr double kLobes = 3;
// Source rows horizontally resampled per parallel step.
constexpr std::uint32_t kBandRows = 128;

double lanczos(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= kLobes) return 0;
  const double pi_x = std::numbers::pi * x;
  return kLobes * std::sin(pi_x) * std::sin(pi_x / kLobes) / (pi_x * pi_x);
}

// The weighted source samples of every output index along one axis.
struct Taps {
  std::vector<std::uint32_t> first;   // first source index
  std::vector<std::uint32_t> count;   // number of source indices
  std::vector<std::uint32_t> offset;  // into weights
  std::vector<float> weights;         // normalised to sum 1 per output index
  std::uint32_t widest = 0;
};

Taps taps_for(std::uint32_t source, std::uint32_t target) {
  const double scale = static_cast<double>(source) / target;
  // When shrinking, the kernel is stretched over the source so every sample contributes.
  const double stretch = std::max(scale, 1.0);
  const double reach = kLobes * stretch;
  Taps taps;
  taps.first.reserve(target);
  taps.count.reserve(target);
  taps.offset.reserve(target);
  std::vector<double> window;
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
    _mm_store_ps(reinterpret_cast<float*>(out + x + 1), _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_store_ps(reinterpret_cast<float*>(out + x + 2), _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_store_ps(reinterpret_cast<float*>(out + x + 3), _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < count; ++x, pixels += 4) {
    out[x] = Float4{float(pixels[0]), float(pixels[1]), float(pixels[2]), float(pixels[3])};
  }
}

std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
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
  std::uint32_t pushed = 0;   // source rows received
  std::uint32_t written = 0;  // output rows finished
  RgbaImage out;

  State(Size source_size, Size target_size)
      : source(source_size),
        target(target_size),
        columns(taps_for(source.width, target.width)),
        rows(taps_for(source.height, target.height)),
        ring_rows(kBandRows + rows.widest),
        ring(std::size_t{ring_rows} * target.width),
        out(RgbaImage::blank(target.width, target.height)) {}

  Float4* ring_row(std::uint32_t source_row) {
    return ring.data() + std::size_t{source_row % ring_rows} * target.width;
  }

  void resample_row(const std::uint8_t* pixels, Float4* into) {
    thread_local std::vector<Float4> converted;
    converted.resize(source.width);
    Float4* line = converted.data();
    widen_to_floats(pixels, source.width, line);
    const float* weights = columns.weights.data();
    for (std::uint32_t i = 0; i < target.width; ++i) {
      const float* weight = weights + columns.offset[i];
      const Float4* sample = line + columns.first[i];
      const std::uint32_t count = columns.count[i];
      // Two running sums halve the chain of dependent additions.
      Float4 even = {0, 0, 0, 0}, odd = {0, 0, 0, 0};
      std::uint32_t k = 0;
      for (; k + 1 < count; k += 2) {
        even += weight[k] * sample[k];
        odd += weight[k + 1] * sample[k + 1];
      }
      if (k < count) even += weight[k] * sample[k];
      into[i] = even + odd;
    }
  }

  void write_row(std::uint32_t y) {
    // Blocks of pixels small enough for their sums to stay in registers while every
    // source row of the window streams past.
    constexpr std::uint32_t kBlock = 8;
    const float* weight = rows.weights.data() + rows.offset[y];
    const std::uint32_t count = rows.count[y];
    const std::uint32_t first = rows.first[y];
    std::uint8_t* pixel = out.row(y);
    for (std::uint32_t x0 = 0; x0 < target.width; x0 += kBlock) {
      const std::uint32_t n = std::min(kBlock, target.width - x0);
      Float4 sum[kBlock] = {};
      for (std::uint32_t k = 0; k < count; ++k) {
        const Float4* line = ring_row(first + k) + x0;
        const float w = weight[k];
        if (n == kBlock) {
          for (std::uint32_t i = 0; i < kBlock; ++i) sum[i] += w * line[i];
        } else {
          for (std::uint32_t i = 0; i < n; ++i) sum[i] += w * line[i];
        }
      }
      for (std::uint32_t i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) *pixel++ = to_byte(sum[i][c]);
      }
    }
  }

  // Writes every output row whose vertical window has fully arrived.
  void drain() {
    std::uint32_t ready = written;
    while (ready < target.height && rows.first[ready] + rows.count[ready] <= pushed) ++ready;
    const std::uint32_t from = written;
    runtime::parallel_for(ready - from, [&](std::size_t i) { write_row(from + static_cast<std::uint32_t>(i)); });
    written = ready;
  }
};

Resampler::Resampler(Size source, Size target) {
  if (source.width == 0 || source.height == 0 || target.width == 0 || target.height == 0) {
    throw std::invalid_argument("resampling needs non-empty images");
  }
  state_ = std::make_unique<State>(source, target);
}

Resampler::~Resampler() = default;

void Resampler::push_rows(const std::uint8_t* rows, std::uint32_t count) {
  State& s = *state_;
  const std::size_t row_bytes = std::size_t{s.source.width} * 4;
  while (count > 0) {
    const std::uint32_t band = std::min(count, kBandRows);
    const std::uint32_t first = s.pushed;
    runtime::parallel_for(band, [&](std::size_t i) {
      s.resample_row(rows + i * row_bytes, s.ring_row(first + static_cast<std::uint32_t>(i)));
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
  const double ratio = std::min(static_cast<double>(max) / source.width,
                                static_cast<double>(max) / source.height);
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
