#include "imaging/block_shrink.hpp"

#include <algorithm>

#include "runtime/runtime.hpp"

// The fuzzing build traces every comparison for coverage: in the loops over each sample,
// a call a sample on every thread at once, which made the fuzzer take 20 s to fit a picture
// of eight million pixels, against a third of a second untraced. Their branches follow the
// sizes in the header, never the samples, so they are left untraced.
#if defined(__clang__)
#define VARAZA_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define VARAZA_UNTRACED
#endif

namespace varaza::imaging {
namespace {

std::uint32_t blocks_of(std::uint32_t samples, std::uint32_t shrink) {
  return static_cast<std::uint32_t>((std::uint64_t{samples} + shrink - 1) / shrink);
}

// The mean of each block of `shrink` pixels along `pixels` (the last block may hold fewer),
// each pixel's channels there the sums of `rows` samples: one source row's bytes, or a
// block's column sums.
template <class Sample>
VARAZA_UNTRACED void average_blocks(const Sample* pixels, std::uint32_t width, std::uint32_t shrink,
                                    std::uint32_t rows, Float4* out) {
  for (std::uint64_t first = 0; first < width; first += shrink, ++out) {
    const std::uint64_t end = std::min<std::uint64_t>(width, first + shrink);
    std::uint64_t sum[4] = {};
    for (std::uint64_t x = first; x < end; ++x) {
      for (int c = 0; c < 4; ++c) sum[c] += pixels[4 * x + c];
    }
    const double samples = static_cast<double>(end - first) * rows;
    *out = Float4{float(sum[0] / samples), float(sum[1] / samples), float(sum[2] / samples),
                  float(sum[3] / samples)};
  }
}

}  // namespace

void shrink_row(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t shrink,
                Float4* out) {
  average_blocks(pixels, width, shrink, 1, out);
}

BlockShrink::BlockShrink(Size source, Size block, std::uint32_t batch)
    : source_(source),
      block_(block),
      blocks_across_(blocks_of(source.width, block.width)),
      batch_(batch),
      column_sums_(std::size_t{source.width} * 4),
      means_(std::size_t{batch} * blocks_across_) {}

std::uint64_t BlockShrink::bytes_needed(Size source, Size block, std::uint32_t batch) {
  return std::uint64_t{source.width} * 4 * sizeof(std::uint32_t) +
         std::uint64_t{batch} * blocks_of(source.width, block.width) * sizeof(Float4);
}

void BlockShrink::push_rows(const std::uint8_t* pixels, std::uint32_t count,
                            const RowsOfBlocks& done) {
  const std::size_t row_samples = std::size_t{source_.width} * 4;
  while (count > 0) {
    // As many rows as fill the batch, so that every block finished here has its row.
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        count, std::uint64_t{batch_ - rows_of_blocks_} * block_.height - rows_in_block_));
    const std::size_t threads = std::min<std::size_t>(
        runtime::threads_worth(std::size_t{take} * row_samples, kTapsPerThread), blocks_across_);
    const std::uint32_t run = static_cast<std::uint32_t>((blocks_across_ + threads - 1) / threads);
    runtime::parallel_for(threads, threads, [&](std::size_t part) {
      const std::uint32_t first = static_cast<std::uint32_t>(part) * run;
      if (first >= blocks_across_) return;
      const std::uint64_t from = std::uint64_t{first} * block_.width;
      const std::uint64_t to =
          std::min<std::uint64_t>(source_.width, from + std::uint64_t{run} * block_.width);
      sum_columns(pixels, take, from, to);
    });
    const std::uint32_t finished = (rows_in_block_ + take) / block_.height;
    rows_summed_ += take;
    rows_in_block_ = (rows_in_block_ + take) % block_.height;
    rows_of_blocks_ += finished;
    pixels += take * row_samples;
    count -= take;
    const bool last = rows_summed_ == source_.height;
    if (last && rows_in_block_ > 0) ++rows_of_blocks_;  // the last, partial block
    if (rows_of_blocks_ == batch_ || last) {
      done(means_.data(), rows_of_blocks_);
      rows_of_blocks_ = 0;
    }
  }
}

VARAZA_UNTRACED void BlockShrink::sum_columns(const std::uint8_t* pixels, std::uint32_t count,
                                              std::uint64_t from, std::uint64_t to) {
  std::uint32_t* sums = column_sums_.data() + from * 4;
  const std::size_t samples = (to - from) * 4;
  const std::size_t row_samples = std::size_t{source_.width} * 4;
  std::uint32_t in_block = rows_in_block_;
  Float4* out = means_.data() + std::size_t{rows_of_blocks_} * blocks_across_ + from / block_.width;
  for (std::uint32_t r = 0; r < count; ++r) {
    const std::uint8_t* row = pixels + r * row_samples + from * 4;
    for (std::size_t i = 0; i < samples; ++i) sums[i] += row[i];
    const bool last_row = rows_summed_ + r + 1 == source_.height;
    if (++in_block < block_.height && !last_row) continue;
    average_blocks(sums, static_cast<std::uint32_t>(to - from), block_.width, in_block, out);
    std::fill(sums, sums + samples, 0);
    in_block = 0;
    out += blocks_across_;
  }
}

}  // namespace varaza::imaging
