#pragma once
// The first step of a fit by more than eight times on an axis: the mean of each whole block
// of source samples (a box, one addition a sample), which leaves Lanczos a fit of four to
// eight times. Along a row a block is a run of pixels; down the image it is a run of rows,
// summed per column until the block is complete.
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/size.hpp"
#include "imaging/resample_kernels.hpp"

namespace varaza::imaging {

// The means of the blocks of `shrink` pixels along a row of `width` RGBA pixels, the last
// block holding fewer where `shrink` does not divide `width`.
void shrink_row(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t shrink, Float4* out);

// Source rows pushed top to bottom, shrunk by blocks of `block.width` columns and
// `block.height` rows (the last in each direction holding fewer where it does not divide
// the source): the means of a run of rows' blocks are a row of blocks, and the rows of
// blocks are handed on a batch at a time. The sums are most of the work, so they run on the
// threads they are worth, each thread over a run of whole column blocks of every row: no two
// threads touch the same sum or mean.
class BlockShrink {
 public:
  // Told of `count` rows of blocks, each of blocks_across() means, valid until it returns.
  using RowsOfBlocks = std::function<void(const Float4* rows, std::uint32_t count)>;
  // The most samples a block may hold on a side: a column's sum of a block's rows of 8-bit
  // samples is held in 32 bits.
  static constexpr std::uint32_t kMostShrink = UINT32_MAX / 255;

  BlockShrink(Size source, Size block, std::uint32_t batch);
  // What a BlockShrink allocates: its column sums and its batch of rows of blocks.
  static std::uint64_t bytes_needed(Size source, Size block, std::uint32_t batch);

  std::uint32_t blocks_across() const { return blocks_across_; }

  // Sums the next `count` source rows, tightly packed RGBA, into their blocks. `done` is
  // given each batch of rows of blocks once it is full, and the last one, however many
  // rows of blocks it holds, once the last source row is in.
  void push_rows(const std::uint8_t* pixels, std::uint32_t count, const RowsOfBlocks& done);

 private:
  // Adds columns [from, to) of `count` rows into their sums; each block of rows finished
  // there leaves its means in the next row of blocks, and its sums at zero.
  void sum_columns(const std::uint8_t* pixels, std::uint32_t count, std::uint64_t from,
                   std::uint64_t to);

  Size source_;
  Size block_;
  std::uint32_t blocks_across_;
  std::uint32_t batch_;
  // Per column and channel, the sum of the rows of the block being summed.
  std::vector<std::uint32_t> column_sums_;
  std::vector<Float4> means_;         // batch_ rows of blocks
  std::uint32_t rows_in_block_ = 0;   // source rows in column_sums_
  std::uint32_t rows_summed_ = 0;     // source rows pushed, of source_.height
  std::uint32_t rows_of_blocks_ = 0;  // rows of blocks in means_, not yet handed on
};

}  // namespace varaza::imaging
