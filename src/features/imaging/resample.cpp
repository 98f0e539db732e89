// Lanczos resampling in two passes: the taps of each axis, source rows (or rows of blocks,
// after a far fit's block shrink) weighed horizontally into a ring, and the ring drained
// vertically into the output rows.
#include "imaging/resample.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/block_shrink.hpp"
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
// The float copies of source rows the horizontal pass converts at once, one per thread: so
// many threads take a very wide row that together they stay within this.
constexpr std::uint64_t kFloatRowsBytes = std::uint64_t{16} << 20;
// Lanczos alone fits by at most this much on an axis. Its support, and so its work per
// output sample, grows with the factor: fitting a row of 17 million pixels into 2048 weighed
// 50,000 samples into each output one, and its tables took 400 MB where its square twin's
// take one. A larger fit first averages whole blocks of source samples (a box, whose cost
// is one addition per sample), then leaves the rest to Lanczos.
constexpr std::uint64_t kMostLanczosFactor = 8;
// The blocks are small enough to leave at least this factor to Lanczos, so that it still
// does the low-pass at the fitted size and the box only takes away what lies far above it.
constexpr std::uint64_t kLeastLanczosFactor = 4;

double lanczos(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= kLobes) return 0;
  const double pi_x = std::numbers::pi * x;
  return kLobes * std::sin(pi_x) * std::sin(pi_x / kLobes) / (pi_x * pi_x);
}

// One axis of a fit: `shrink` source samples averaged into each block (the last block may
// hold fewer), then Lanczos from the blocks to `target`.
struct Axis {
  std::uint32_t source;
  std::uint32_t target;
  std::uint32_t shrink;

  std::uint32_t blocks() const {
    return static_cast<std::uint32_t>((std::uint64_t{source} + shrink - 1) / shrink);
  }
  // Blocks per output sample, in the source's own geometry: the block sums cover the source
  // exactly as its samples did.
  double scale() const { return static_cast<double>(source) / (double{1} * target * shrink); }
  // When shrinking, the kernel is stretched over the blocks so every one contributes.
  double stretch() const { return std::max(scale(), 1.0); }
  // The part of a whole block's samples block `j` holds: less than 1 for a partial last
  // block, which then weighs that much less, centred on its own samples.
  double share(std::int64_t j) const {
    return std::min<double>(shrink, source - static_cast<double>(j) * shrink) / shrink;
  }
  double centre(std::int64_t j) const { return j + share(j) / 2; }
};

Axis axis_of(std::uint32_t source, std::uint32_t target) {
  if (target == 0 || source <= kMostLanczosFactor * target) return {source, target, 1};
  const auto shrink = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(source / (kLeastLanczosFactor * target), BlockShrink::kMostShrink));
  return {source, target, shrink};
}

// The most blocks one output index weighs: those within the kernel's reach on either side
// of its centre, one more at each end for rounding, and never more than exist.
std::uint64_t widest_window(const Axis& axis) {
  const double reach = kLobes * axis.stretch();
  return std::min<std::uint64_t>(axis.blocks(), static_cast<std::uint64_t>(2 * reach) + 3);
}

// What taps_for allocates: its tables reserved whole, so nothing grows past them.
std::uint64_t taps_bytes(const Axis& axis) {
  const std::uint64_t window = widest_window(axis);
  return std::uint64_t{axis.target} * (3 * sizeof(std::uint32_t) + window * sizeof(float)) +
         window * sizeof(double);
}

Taps taps_for(const Axis& axis) {
  const double scale = axis.scale();
  const double stretch = axis.stretch();
  const double reach = kLobes * stretch;
  const std::uint32_t blocks = axis.blocks();
  const std::size_t window_bound = widest_window(axis);
  Taps taps;
  taps.first.reserve(axis.target);
  taps.count.reserve(axis.target);
  taps.offset.reserve(axis.target);
  taps.weights.reserve(std::size_t{axis.target} * window_bound);
  std::vector<double> window;
  window.reserve(window_bound);
  for (std::uint32_t i = 0; i < axis.target; ++i) {
    const double center = (i + 0.5) * scale;
    // A whole block j sits at j + 0.5; keep only those inside the kernel's support.
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(center - reach - 0.5)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(blocks, std::ceil(center + reach)));
    window.clear();
    std::int64_t first = -1;
    double sum = 0;
    for (std::int64_t j = lo; j < hi; ++j) {
      const double weight = lanczos((axis.centre(j) - center) / stretch) * axis.share(j);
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

// The float rows the horizontal pass converts at once, one per thread: source rows, or the
// blocks of rows a row-shrinking fit averages, which it resamples a batch at a time.
std::uint32_t float_rows_for(const Axis& across, const Axis& down) {
  const std::uint64_t row_bytes = std::uint64_t{across.blocks()} * sizeof(Float4);
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      kFloatRowsBytes / row_bytes, 1, std::min<std::uint32_t>(kBandRows, down.blocks())));
}

}  // namespace

// Horizontally resampled rows (of blocks, when the fit shrinks the rows first) wait in a
// ring until every output row that needs them is written; pushing at most kBandRows between
// two drains keeps the ring at kBandRows plus the tallest vertical window.
struct Resampler::State {
  Axis across;
  Axis down;
  Taps columns;
  Taps rows;
  std::uint32_t ring_rows;
  std::vector<Float4> ring;
  // Source rows as floats, one per thread: made as the threads first need them.
  std::vector<Float4> float_rows;
  std::optional<BlockShrink> block_shrink;  // when the fit shrinks the rows first
  std::uint32_t pushed = 0;                 // rows (or rows of blocks) into the ring
  std::uint32_t written = 0;                // output rows finished
  RgbaImage out;
  RowsFinished on_rows;
  const ResampleKernels& kernels = resample_kernels();

  State(Size source, Size target, RowsFinished finished)
      : across(axis_of(source.width, target.width)),
        down(axis_of(source.height, target.height)),
        columns(taps_for(across)),
        rows(taps_for(down)),
        ring_rows(kBandRows + rows.widest),
        ring(std::size_t{ring_rows} * target.width),
        out(RgbaImage::blank(target.width, target.height)),
        on_rows(std::move(finished)) {
    if (down.shrink > 1)
      block_shrink.emplace(source, Size{across.shrink, down.shrink}, float_rows_for(across, down));
  }

  Float4* ring_row(std::uint32_t row) {
    return ring.data() + std::size_t{row % ring_rows} * across.target;
  }

  // `converted` holds one source row as floats, or as the means of its blocks.
  void resample_row(const std::uint8_t* pixels, Float4* converted, Float4* into) {
    if (across.shrink > 1)
      shrink_row(pixels, across.source, across.shrink, converted);
    else
      widen_to_floats(pixels, across.source, converted);
    kernels.weigh_row(converted, columns, into);
  }

  // Each of `count` rows horizontally resampled into the ring, on the threads the band's
  // work is worth.
  void push_each(const std::uint8_t* pixels, std::uint32_t count) {
    const std::size_t row_bytes = std::size_t{across.source} * 4;
    const std::uint32_t floats = across.blocks();
    while (count > 0) {
      const std::uint32_t band = std::min(count, kBandRows);
      const std::size_t taps = std::size_t{band} * columns.weights.size();
      const std::size_t threads = std::min<std::size_t>(
          runtime::threads_worth(taps, kTapsPerThread), float_rows_for(across, down));
      if (float_rows.size() < threads * floats) {
        float_rows = {};  // let go of the old rows before making the new ones
        float_rows.resize(threads * floats);
      }
      runtime::parallel_for_slots(band, threads, [&](std::size_t i, std::size_t slot) {
        resample_row(pixels + i * row_bytes, float_rows.data() + slot * floats,
                     ring_row(pushed + static_cast<std::uint32_t>(i)));
      });
      pushed += band;
      pixels += band * row_bytes;
      count -= band;
      drain();
    }
  }

  // `count` rows shrunk into rows of blocks, which are horizontally resampled into the ring
  // a batch at a time.
  void push_shrunk(const std::uint8_t* pixels, std::uint32_t count) {
    block_shrink->push_rows(pixels, count, [this](const Float4* blocks, std::uint32_t block_rows) {
      weigh_blocks(blocks, block_rows);
    });
  }

  // `count` rows of blocks horizontally resampled into the ring.
  void weigh_blocks(const Float4* blocks, std::uint32_t count) {
    const std::size_t floats = block_shrink->blocks_across();
    const std::size_t taps = std::size_t{count} * columns.weights.size();
    runtime::parallel_for(count, runtime::threads_worth(taps, kTapsPerThread), [&](std::size_t i) {
      kernels.weigh_row(blocks + i * floats, columns,
                        ring_row(pushed + static_cast<std::uint32_t>(i)));
    });
    pushed += count;
    drain();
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
    while (ready < down.target && rows.first[ready] + rows.count[ready] <= pushed) ++ready;
    if (ready == written) return;
    const std::uint32_t from = written;
    const std::uint32_t spans = (across.target + kSpanColumns - 1) / kSpanColumns;
    std::size_t taps = 0;
    for (std::uint32_t y = from; y < ready; ++y) taps += rows.count[y];
    taps *= across.target;
    runtime::parallel_for(spans, runtime::threads_worth(taps, kTapsPerThread),
                          [&](std::size_t span) {
                            const auto x = static_cast<std::uint32_t>(span) * kSpanColumns;
                            write_span(from, ready, x, std::min(kSpanColumns, across.target - x));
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
  const Axis across = axis_of(source.width, target.width);
  const Axis down = axis_of(source.height, target.height);
  const std::uint64_t row_window = widest_window(down);
  const std::uint64_t ring = (kBandRows + row_window) * target.width * sizeof(Float4);
  // The horizontal pass's float rows, or the block shrink that takes their place.
  const std::uint32_t batch = float_rows_for(across, down);
  const std::uint64_t first_pass =
      down.shrink > 1 ? BlockShrink::bytes_needed(source, {across.shrink, down.shrink}, batch)
                      : std::uint64_t{batch} * across.blocks() * sizeof(Float4);
  // write_span's row pointers, on one thread per span at most.
  const std::uint64_t spans = (target.width + kSpanColumns - 1) / kSpanColumns;
  const std::uint64_t lines = spans * row_window * sizeof(const Float4*);
  // Its own state and the allocator's bookkeeping, whatever the size.
  constexpr std::uint64_t kFixedBytes = 64 << 10;
  return taps_bytes(across) + taps_bytes(down) + ring + first_pass + lines +
         std::uint64_t{target.width} * target.height * 4 + kFixedBytes;
}

void Resampler::push_rows(const std::uint8_t* rows, std::uint32_t count) {
  if (state_->block_shrink)
    state_->push_shrunk(rows, count);
  else
    state_->push_each(rows, count);
}

RgbaImage Resampler::finish() {
  if (state_->written != state_->down.target) {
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
