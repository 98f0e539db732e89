#include "imaging/tiff_blocks.hpp"

#include <tiffio.h>

#include <algorithm>

namespace varaza::imaging {

Expected<TiffBlocks, std::string> TiffBlocks::open(const TiffFile& file,
                                                   std::vector<std::uint16_t> planes,
                                                   std::uint32_t unit_rows) {
  const TiffHeader& header = file.header();
  TiffBlocks blocks(file, std::move(planes));
  blocks.piece_width_ = header.width;
  if (header.tiled) {
    if (header.tile_width == 0 || header.tile_length == 0)
      return unexpected(std::string("the TIFF tile size is zero"));
    blocks.piece_width_ = header.tile_width;
  }
  blocks.pieces_across_ = header.width == 0 ? 0 : (header.width - 1) / blocks.piece_width_ + 1;
  blocks.rows_per_block_ = header.rows_per_block();
  blocks.unit_rows_ = std::max<std::uint32_t>(unit_rows, 1);
  TIFF* tiff = file.tiff();
  blocks.unit_bytes_ = header.tiled ? TIFFVTileSize64(tiff, blocks.unit_rows_)
                                    : TIFFVStripSize64(tiff, blocks.unit_rows_);
  if (blocks.unit_bytes_ == 0 || file.failed())
    return unexpected(file.error_or("the TIFF strip or tile size is zero"));
  blocks.piece_bytes_ = blocks.bytes_of_rows(blocks.rows_per_block_);
  return blocks;
}

std::uint64_t TiffBlocks::bytes_of_rows(std::uint32_t rows) const {
  const std::uint64_t units = (std::uint64_t{rows} + unit_rows_ - 1) / unit_rows_;
  return saturating_product(units, unit_bytes_);
}

std::uint64_t TiffBlocks::held_bytes() const {
  return saturating_product(saturating_product(pieces_across_, piece_bytes_), planes_.size());
}

Expected<void, std::string> TiffBlocks::read(std::uint32_t first, std::uint32_t count,
                                             const RowsHeld& rows_held) {
  while (count > 0) {
    if ((first < block_start_ || first >= block_end_) && !hold_block_of(first)) {
      return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
    }
    const std::uint32_t n = std::min(count, block_end_ - first);
    rows_held(first, n);
    first += n;
    count -= n;
  }
  return {};
}

const std::uint8_t* TiffBlocks::row_in(std::size_t plane, std::uint32_t piece,
                                       std::uint32_t row) const {
  const std::uint64_t offset =
      piece * piece_bytes_ + (row - block_start_) / unit_rows_ * unit_bytes_;
  return planes_[plane].data() + offset;
}

// Reads each strip or tile only as far down as the image reaches (a prefix of a strip or
// tile is what its codec decodes first), into the place it keeps in the block.
bool TiffBlocks::hold_block_of(std::uint32_t row) {
  TIFF* tiff = file_->tiff();
  const TiffHeader& header = file_->header();
  block_start_ = row / rows_per_block_ * rows_per_block_;
  block_end_ = std::min(header.height, block_start_ + rows_per_block_);
  const auto wanted = static_cast<tmsize_t>(bytes_of_rows(block_end_ - block_start_));
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    std::vector<std::uint8_t>& out = planes_[plane];
    out.resize(pieces_across_ * piece_bytes_);
    const std::uint16_t sample = samples_[plane];
    for (std::uint32_t piece = 0; piece < pieces_across_; ++piece) {
      std::uint8_t* at = out.data() + piece * piece_bytes_;
      const tmsize_t read =
          header.tiled
              ? TIFFReadEncodedTile(
                    tiff, TIFFComputeTile(tiff, piece * piece_width_, block_start_, 0, sample), at,
                    wanted)
              : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, block_start_, sample), at,
                                     wanted);
      if (read < 0 || file_->failed()) {
        block_end_ = block_start_;  // nothing held
        return false;
      }
    }
  }
  return true;
}

}  // namespace varaza::imaging
