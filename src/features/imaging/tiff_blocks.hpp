#pragma once
// A TIFF's decoded samples a block of rows at a time, in the file's own layout: a strip, or
// a row of tiles, of each plane a reader converts. Each strip or tile is decoded once, only
// as far down as the image reaches, and held as decoded beside the others of its block, so
// a reader's work and memory follow the image's pixels whatever the height of a strip or
// tile and however few rows a caller asks for at a time. Shared by the TIFF readers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/tiff_file.hpp"

namespace varaza::imaging {

class TiffBlocks {
 public:
  // Gives the rows [first, first + count) of the block held, which holds them all.
  using RowsHeld = std::function<void(std::uint32_t first, std::uint32_t count)>;

  // The blocks of `file`, which must outlive them, holding the sample planes `planes` (each
  // a plane's sample index; {0} for a file of interleaved samples). `unit_rows` rows are
  // stored together (a subsampled YCbCr file's vertical subsampling; 1 otherwise).
  static Expected<TiffBlocks, std::string> open(const TiffFile& file,
                                                std::vector<std::uint16_t> planes,
                                                std::uint32_t unit_rows = 1);

  // What one block holds at most, saturated: what the decoded-size limit is to count.
  std::uint64_t held_bytes() const;
  // The pixels across one strip (the image's width) or tile, and how many make a block.
  std::uint32_t piece_width() const { return piece_width_; }
  std::uint32_t pieces_across() const { return pieces_across_; }

  // Hands the `count` rows from `first` on to `rows_held`, a run within one block at a time,
  // decoding each block as it is reached. The error is libtiff's text.
  Expected<void, std::string> read(std::uint32_t first, std::uint32_t count,
                                   const RowsHeld& rows_held);

  // Where `row` (of the block held) starts in strip or tile `piece` of the `plane`-th
  // plane asked for.
  const std::uint8_t* row_in(std::size_t plane, std::uint32_t piece, std::uint32_t row) const;

 private:
  TiffBlocks(const TiffFile& file, std::vector<std::uint16_t> planes) : file_(&file) {
    planes_.resize(planes.size());
    samples_ = std::move(planes);
  }

  bool hold_block_of(std::uint32_t row);
  // Bytes of the first `rows` rows of a strip or tile, whole units of rows.
  std::uint64_t bytes_of_rows(std::uint32_t rows) const;

  const TiffFile* file_;
  std::vector<std::uint16_t> samples_;             // the sample index of each plane held
  std::vector<std::vector<std::uint8_t>> planes_;  // the block held, by plane
  std::uint32_t rows_per_block_ = 1;
  std::uint32_t unit_rows_ = 1;
  std::uint64_t unit_bytes_ = 0;  // of unit_rows_ rows of one strip or tile
  std::uint64_t piece_bytes_ = 0;
  std::uint32_t piece_width_ = 0;
  std::uint32_t pieces_across_ = 0;
  std::uint32_t block_start_ = 0;
  std::uint32_t block_end_ = 0;
};

}  // namespace varaza::imaging
