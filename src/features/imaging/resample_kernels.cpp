#include "imaging/resample_kernels.hpp"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace varaza::imaging {
namespace {

// One pixel's sums as bytes: clamped to [0, 255], then rounded half up.
void store_pixel(Float4 sum, std::uint8_t* out) {
#if defined(__SSE2__)
  const __m128 clamped = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i whole = _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f)));
  const __m128i words = _mm_packs_epi32(whole, whole);
  const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(out, &bytes, 4);
#else
  for (int c = 0; c < 4; ++c)
    out[c] = static_cast<std::uint8_t>(std::clamp(sum[c], 0.0f, 255.0f) + 0.5f);
#endif
}

void weigh_row_baseline(const Float4* line, const Taps& columns, Float4* into) {
  const std::size_t width = columns.first.size();
  for (std::size_t i = 0; i < width; ++i) {
    const float* weight = columns.weights.data() + columns.offset[i];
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

void weigh_rows_baseline(const Float4* const* lines, const float* weights, std::uint32_t count,
                         std::uint32_t width, std::uint8_t* out) {
  // Blocks of pixels small enough for their sums to stay in registers while every line of
  // the window streams past.
  constexpr std::uint32_t kBlock = 8;
  for (std::uint32_t x0 = 0; x0 < width; x0 += kBlock) {
    const std::uint32_t n = std::min(kBlock, width - x0);
    Float4 sum[kBlock] = {};
    for (std::uint32_t k = 0; k < count; ++k) {
      const Float4* line = lines[k] + x0;
      const float w = weights[k];
      if (n == kBlock) {
        for (std::uint32_t i = 0; i < kBlock; ++i) sum[i] += w * line[i];
      } else {
        for (std::uint32_t i = 0; i < n; ++i) sum[i] += w * line[i];
      }
    }
    for (std::uint32_t i = 0; i < n; ++i) store_pixel(sum[i], out + 4 * (x0 + i));
  }
}

constexpr ResampleKernels kBaseline{"baseline", weigh_row_baseline, weigh_rows_baseline};

#if defined(__x86_64__)
// Two pixels to a register. No fused multiply-add: it would round differently from the
// baseline, and a photo must come out the same on every processor.

// sum + the two pixels at `two` weighted by the halves of `weights`.
__attribute__((target("avx2"))) inline __m256 add_pair(__m256 sum, __m256 weights,
                                                       const float* two) {
  return _mm256_add_ps(sum, _mm256_mul_ps(weights, _mm256_loadu_ps(two)));
}

// Output pixels [i, i + N). Their sums are independent, so eight taps at a time of each are
// interleaved, as far as the shortest goes, to keep the adder busy where one pixel's chain
// of additions would wait; each then ends on its own, its taps still in order.
template <int N>
__attribute__((target("avx2"))) void weigh_pixels_avx2(const Float4* line, const Taps& columns,
                                                       std::size_t i, Float4* into) {
  // Lane indices that spread weights 2p and 2p + 1 of eight over the two pixels' halves.
  const __m256i pair0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256i pair1 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i pair2 = _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5);
  const __m256i pair3 = _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7);
  const float* weight[N];
  const float* sample[N];
  std::uint32_t count[N];
  // The low half sums the even taps and the high half the odd ones, as the baseline does.
  __m256 sums[N];
  std::uint32_t shortest = columns.count[i];
#pragma GCC unroll 4
  for (int n = 0; n < N; ++n) {
    weight[n] = columns.weights.data() + columns.offset[i + n];
    sample[n] = reinterpret_cast<const float*>(line + columns.first[i + n]);
    count[n] = columns.count[i + n];
    shortest = std::min(shortest, count[n]);
    sums[n] = _mm256_setzero_ps();
  }
  std::uint32_t k = 0;
  for (; k + 8 <= shortest; k += 8) {
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
      const __m256 eight = _mm256_loadu_ps(weight[n] + k);
      const float* at = sample[n] + 4 * k;
      sums[n] = add_pair(sums[n], _mm256_permutevar8x32_ps(eight, pair0), at);
      sums[n] = add_pair(sums[n], _mm256_permutevar8x32_ps(eight, pair1), at + 8);
      sums[n] = add_pair(sums[n], _mm256_permutevar8x32_ps(eight, pair2), at + 16);
      sums[n] = add_pair(sums[n], _mm256_permutevar8x32_ps(eight, pair3), at + 24);
    }
  }
#pragma GCC unroll 4
  for (int n = 0; n < N; ++n) {
    std::uint32_t j = k;
    for (; j + 1 < count[n]; j += 2) {
      const __m256 pair = _mm256_set_m128(_mm_set1_ps(weight[n][j + 1]), _mm_set1_ps(weight[n][j]));
      sums[n] = add_pair(sums[n], pair, sample[n] + 4 * j);
    }
    __m128 even = _mm256_castps256_ps128(sums[n]);
    const __m128 odd = _mm256_extractf128_ps(sums[n], 1);
    if (j < count[n]) {
      even =
          _mm_add_ps(even, _mm_mul_ps(_mm_set1_ps(weight[n][j]), _mm_loadu_ps(sample[n] + 4 * j)));
    }
    _mm_store_ps(reinterpret_cast<float*>(into + i + n), _mm_add_ps(even, odd));
  }
}

__attribute__((target("avx2"))) void weigh_row_avx2(const Float4* line, const Taps& columns,
                                                    Float4* into) {
  constexpr std::size_t kTogether = 4;
  const std::size_t width = columns.first.size();
  std::size_t i = 0;
  for (; i + kTogether <= width; i += kTogether)
    weigh_pixels_avx2<kTogether>(line, columns, i, into);
  for (; i < width; ++i) weigh_pixels_avx2<1>(line, columns, i, into);
}

__attribute__((target("avx2"))) void weigh_rows_avx2(const Float4* const* lines,
                                                     const float* weights, std::uint32_t count,
                                                     std::uint32_t width, std::uint8_t* out) {
  constexpr std::uint32_t kBlock = 8;  // pixels, in four registers
  std::uint32_t x0 = 0;
  for (; x0 + kBlock <= width; x0 += kBlock) {
    __m256 sums[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                      _mm256_setzero_ps()};
    for (std::uint32_t k = 0; k < count; ++k) {
      const __m256 w = _mm256_set1_ps(weights[k]);
      const float* line = reinterpret_cast<const float*>(lines[k] + x0);
      for (int j = 0; j < 4; ++j) {
        sums[j] = _mm256_add_ps(sums[j], _mm256_mul_ps(w, _mm256_loadu_ps(line + 8 * j)));
      }
    }
    for (int j = 0; j < 4; ++j) {
      store_pixel(_mm256_castps256_ps128(sums[j]), out + 4 * (x0 + 2 * j));
      store_pixel(_mm256_extractf128_ps(sums[j], 1), out + 4 * (x0 + 2 * j + 1));
    }
  }
  for (; x0 < width; ++x0) {
    __m128 sum = _mm_setzero_ps();
    for (std::uint32_t k = 0; k < count; ++k) {
      const __m128 pixel = _mm_load_ps(reinterpret_cast<const float*>(lines[k] + x0));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), pixel));
    }
    store_pixel(sum, out + 4 * x0);
  }
}

constexpr ResampleKernels kAvx2{"avx2", weigh_row_avx2, weigh_rows_avx2};
#endif

}  // namespace

const ResampleKernels& resample_kernels() {
  static const ResampleKernels& best = *runnable_resample_kernels().back();
  return best;
}

std::vector<const ResampleKernels*> runnable_resample_kernels() {
  std::vector<const ResampleKernels*> kernels{&kBaseline};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) kernels.push_back(&kAvx2);
#endif
  return kernels;
}

}  // namespace varaza::imaging
