#pragma once
// The resampler's two inner loops, in one version per instruction set: SSE2 everywhere on
// x86-64 and AVX2 where the processor has it, picked once at run time. Every version does
// the same float operations in the same order on each channel, so they give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varaza::imaging {

// The least work, in taps (one source pixel weighed into one output pixel, or one sample
// added into a block's sum), worth a thread of its own in any pass: far more than waking a
// helper costs. A band of a 6000-pixel photo fitted to 2048 (64 rows of 36,000 taps) then
// takes one helper for its rows and none for its columns; waking every core for each pass
// came to two thousand wake-ups a photo on eight cores, and slowed the decoder beside it.
inline constexpr std::size_t kTapsPerThread = std::size_t{1} << 20;

// One pixel's four channels, as the passes keep them between the two.
using Float4 = float __attribute__((vector_size(16)));

// The weighted source samples of every output index along one axis.
struct Taps {
  std::vector<std::uint32_t> first;   // first source index
  std::vector<std::uint32_t> count;   // number of source indices
  std::vector<std::uint32_t> offset;  // into weights
  std::vector<float> weights;         // normalised to sum 1 per output index
  std::uint32_t widest = 0;
};

struct ResampleKernels {
  std::string_view name;
  // into[i] = the sum over `columns`' taps of output index i of weight * line[source index],
  // for every output index.
  void (*weigh_row)(const Float4* line, const Taps& columns, Float4* into);
  // out's pixel x = the sum over k < count of weights[k] * lines[k][x], clamped and rounded
  // to bytes, for x < width.
  void (*weigh_rows)(const Float4* const* lines, const float* weights, std::uint32_t count,
                     std::uint32_t width, std::uint8_t* out);
};

// The fastest version this processor runs.
const ResampleKernels& resample_kernels();
// Every version this processor runs, the baseline first: for tests that compare them.
std::vector<const ResampleKernels*> runnable_resample_kernels();

}  // namespace varaza::imaging
