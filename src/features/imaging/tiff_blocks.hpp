#pragma once
// A TIFF's decoded samples a block of rows at a time, in the file's own layout: a run of
// strips (as many as make about 1 MiB), or a row of tiles, of each plane a reader converts.
// Each strip or tile is decoded once, only as far down as the image reaches, and held as
// decoded beside the others of its block, so a reader's work and memory follow the image's
// pixels whatever the height of a strip or tile and however few rows a caller asks for at a
// time. The strips' and tiles' bytes are fetched and decoded by TiffPieces. Shared by the
// TIFF readers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/tiff_file.hpp"
#include "imaging/tiff_pieces.hpp"

namespace varaza::imaging {

class TiffBlocks {
 public:
  // Gives the rows [first, first + count) of the block held, which holds them all.
  using RowsHeld = std::function<void(std::uint32_t first, std::uint32_t count)>;

  // The blocks of `file`, which must outlive them, holding the sample planes `planes` (each
  // a plane's sample index; {0} for a file of interleaved samples). `unit_rows` rows are
  // stored together (a subsampled YCbCr file's vertical subsampling; 1 otherwise). Refused
  // when tiles are smaller than the format allows, when what the blocks hold beyond one
  // copy of the samples passes the decoded-size limit, or when the pieces would cost their
  // codec more than the pixels are worth.
  static Expected<TiffBlocks, std::string> open(const TiffFile& file,
                                                std::vector<std::uint16_t> planes,
                                                std::uint32_t unit_rows = 1);

  // What a reader of these blocks holds beyond one copy of the image's samples: its
  // extra_buffer_bytes.
  std::uint64_t beyond_samples() const { return beyond_samples_; }
  // The pixels across one strip (the image's width) or tile, and how many make a block.
  std::uint32_t piece_width() const { return piece_width_; }
  std::uint32_t pieces_across() const { return pieces_across_; }

  // Hands the next `count` rows, from the top down, to `rows_held`, a run within one block
  // at a time, decoding each block as it is reached. The error is libtiff's text or ours.
  Expected<void, std::string> read(std::uint32_t count, const RowsHeld& rows_held);

  // Where `row` (of the block held) starts in strip or tile `piece` of the `plane`-th
  // plane asked for.
  const std::uint8_t* row_in(std::size_t plane, std::uint32_t piece, std::uint32_t row) const;

 private:
  TiffBlocks(const TiffFile& file, std::vector<std::uint16_t> planes, bool stored_as_decoded)
      : file_(&file),
        samples_(std::move(planes)),
        planes_(samples_.size()),
        stored_as_decoded_(stored_as_decoded),
        pieces_(file) {}

  Expected<void, std::string> hold_block_of(std::uint32_t row);
  // Calls `visit(strile, at, wanted)` for each strip or tile of plane `sample` in the block
  // from block_start_ to `end`, while it answers true: `at` where it goes in the plane's
  // block, `wanted` how many of its decoded bytes.
  template <class Visit>
  void for_each_piece(std::uint16_t sample, std::uint32_t end, const Visit& visit) const;
  // Reads the block's strips of plane `sample`, stored as they decode, into `out`, the
  // plane's block: straight where each lies right after the one above it.
  Expected<void, std::string> read_as_stored(std::uint16_t sample, std::uint32_t end,
                                             std::uint8_t* out);
  // Decodes the block's pieces of plane `sample` into `out`, the plane's block.
  Expected<void, std::string> decode_pieces(std::uint16_t sample, std::uint32_t end,
                                            std::uint8_t* out);
  // Bytes of the first `rows` rows of a strip or tile, whole units of rows.
  std::uint64_t bytes_of_rows(std::uint32_t rows) const;

  const TiffFile* file_;
  std::vector<std::uint16_t> samples_;             // the sample index of each plane held
  std::vector<std::vector<std::uint8_t>> planes_;  // the block held, by plane
  std::uint32_t piece_rows_ = 1;                   // of one strip or tile
  std::uint32_t rows_per_block_ = 1;
  std::uint32_t unit_rows_ = 1;
  std::uint64_t unit_bytes_ = 0;  // of unit_rows_ rows of one strip or tile
  std::uint64_t piece_bytes_ = 0;
  std::uint32_t piece_width_ = 0;
  std::uint32_t pieces_across_ = 0;
  std::uint32_t block_start_ = 0;
  std::uint32_t block_end_ = 0;
  std::uint32_t next_row_ = 0;
  std::uint64_t beyond_samples_ = 0;
  bool stored_as_decoded_ = false;  // strips whose bytes in the file are their samples
  TiffPieces pieces_;
  std::vector<TiffPieces::Piece> batch_;  // pieces waiting to be read together
};

}  // namespace varaza::imaging
