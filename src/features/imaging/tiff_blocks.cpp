#include "imaging/tiff_blocks.hpp"

#include <tiffio.h>

#include <algorithm>

#include "imaging/image_format.hpp"

namespace varaza::imaging {
namespace {

// A block of strips holds about this much, in whole strips, and at most a window of the
// strips' table: what a strip costs on its own (finding its bytes, handing its rows on) is
// then paid once for many rows where strips are small, down to one row of one pixel each.
constexpr std::uint64_t kLeastBlockBytes = std::uint64_t{1} << 20;
// The format's least tile side; libtiff only warns of smaller ones, whose own cost would
// outweigh their pixels (an 8192-pixel square of one-pixel tiles has 67 million).
constexpr std::uint32_t kLeastTileSide = 16;

}  // namespace

Expected<TiffBlocks, std::string> TiffBlocks::open(const TiffFile& file,
                                                   std::vector<std::uint16_t> planes,
                                                   std::uint32_t unit_rows) {
  const TiffHeader& header = file.header();
  TIFF* tiff = file.tiff();
  std::uint16_t fill_order = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill_order);
  // libtiff would reverse the bits of each byte, or swap the bytes of each sample.
  const bool as_read =
      fill_order == FILLORDER_MSB2LSB && (header.bits_per_sample <= 8 || !TIFFIsByteSwapped(tiff));
  TiffBlocks blocks(file, std::move(planes),
                    !header.tiled && header.compression == COMPRESSION_NONE && as_read);
  blocks.piece_width_ = header.width;
  if (header.tiled) {
    if (header.tile_width < kLeastTileSide || header.tile_length < kLeastTileSide)
      return unexpected(std::string("unsupported TIFF tile size (less than 16 pixels a side)"));
    blocks.piece_width_ = header.tile_width;
  }
  blocks.pieces_across_ = header.width == 0 ? 0 : (header.width - 1) / blocks.piece_width_ + 1;
  blocks.piece_rows_ = header.rows_per_block();
  blocks.unit_rows_ = std::max<std::uint32_t>(unit_rows, 1);
  blocks.unit_bytes_ = header.tiled ? TIFFVTileSize64(tiff, blocks.unit_rows_)
                                    : TIFFVStripSize64(tiff, blocks.unit_rows_);
  if (blocks.unit_bytes_ == 0 || file.failed())
    return unexpected(file.error_or("the TIFF strip or tile size is zero"));
  const std::uint64_t planes_read = blocks.planes_.size();
  const std::uint64_t pieces_down =
      (std::max<std::uint64_t>(header.height, 1) - 1) / blocks.piece_rows_ + 1;
  if (!blocks.stored_as_decoded_) {
    auto worth = check_piece_work(
        header, saturating_product(blocks.pieces_across_, pieces_down) * planes_read,
        saturating_product(saturating_product(header.width, header.height), planes_read));
    if (!worth) return unexpected(std::move(worth).error());
  }
  blocks.rows_per_block_ = blocks.piece_rows_;
  // Strips are stacked whole in a block, which then holds rows at one pitch throughout.
  if (!header.tiled && blocks.piece_rows_ % blocks.unit_rows_ == 0) {
    // A block's strips are found in one window of the table, which their reading then reads
    // once whatever it asks twice; strips read as they are stored are found once.
    const std::uint64_t most =
        blocks.stored_as_decoded_
            ? pieces_down
            : std::min<std::uint64_t>(pieces_down, TiffStrileTable::kWindowValues);
    const std::uint64_t strips = std::clamp<std::uint64_t>(
        kLeastBlockBytes / blocks.bytes_of_rows(blocks.piece_rows_), 1, most);
    blocks.rows_per_block_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        strips * blocks.piece_rows_, std::max<std::uint32_t>(header.height, 1)));
  }
  blocks.piece_bytes_ = blocks.bytes_of_rows(blocks.rows_per_block_);
  const std::uint64_t held = saturating_product(
      saturating_product(blocks.pieces_across_, blocks.piece_bytes_), planes_read);
  auto beyond = held_beyond_samples(header, held, blocks.pieces_.libtiff_arrays_bytes());
  if (!beyond) return unexpected(std::move(beyond).error());
  blocks.beyond_samples_ = *beyond;
  blocks.batch_.reserve(TiffPieces::kMostPieces);
  return blocks;
}

std::uint64_t TiffBlocks::bytes_of_rows(std::uint32_t rows) const {
  const std::uint64_t units = (std::uint64_t{rows} + unit_rows_ - 1) / unit_rows_;
  return saturating_product(units, unit_bytes_);
}

Expected<void, std::string> TiffBlocks::read(std::uint32_t count, const RowsHeld& rows_held) {
  while (count > 0) {
    if (next_row_ < block_start_ || next_row_ >= block_end_) {
      if (auto held = hold_block_of(next_row_); !held) return held;
    }
    const std::uint32_t n = std::min(count, block_end_ - next_row_);
    rows_held(next_row_, n);
    next_row_ += n;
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
Expected<void, std::string> TiffBlocks::hold_block_of(std::uint32_t row) {
  const TiffHeader& header = file_->header();
  block_start_ = row / rows_per_block_ * rows_per_block_;
  block_end_ = block_start_;  // nothing held until every piece is
  const auto end = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(header.height, std::uint64_t{block_start_} + rows_per_block_));
  for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
    std::vector<std::uint8_t>& out = planes_[plane];
    out.resize(pieces_across_ * piece_bytes_);
    auto read = stored_as_decoded_ ? read_as_stored(samples_[plane], end, out.data())
                                   : decode_pieces(samples_[plane], end, out.data());
    if (!read) return read;
  }
  block_end_ = end;
  return {};
}

template <class Visit>
void TiffBlocks::for_each_piece(std::uint16_t sample, std::uint32_t end, const Visit& visit) const {
  TIFF* tiff = file_->tiff();
  if (file_->header().tiled) {
    const std::uint64_t wanted = bytes_of_rows(end - block_start_);
    for (std::uint32_t piece = 0; piece < pieces_across_; ++piece) {
      const std::uint32_t tile =
          TIFFComputeTile(tiff, piece * piece_width_, block_start_, 0, sample);
      if (!visit(tile, piece * piece_bytes_, wanted)) return;
    }
    return;
  }
  // Strips one under the other, numbered on down a plane.
  std::uint64_t at = 0;
  std::uint32_t strip = TIFFComputeStrip(tiff, block_start_, sample);
  const std::uint64_t whole = bytes_of_rows(piece_rows_);
  for (std::uint64_t top = block_start_; top < end; top += piece_rows_, ++strip) {
    const std::uint64_t wanted =
        end - top < piece_rows_ ? bytes_of_rows(static_cast<std::uint32_t>(end - top)) : whole;
    if (!visit(strip, at, wanted)) return;
    at += wanted;
  }
}

Expected<void, std::string> TiffBlocks::read_as_stored(std::uint16_t sample, std::uint32_t end,
                                                       std::uint8_t* out) {
  const std::uint32_t first = TIFFComputeStrip(file_->tiff(), block_start_, sample);
  const std::uint32_t strips = (end - block_start_ - 1) / piece_rows_ + 1;
  return pieces_.read_stored(first, strips, bytes_of_rows(piece_rows_), out,
                             bytes_of_rows(end - block_start_));
}

// The pieces are read a batch at a time, each batch's places held while it is read.
Expected<void, std::string> TiffBlocks::decode_pieces(std::uint16_t sample, std::uint32_t end,
                                                      std::uint8_t* out) {
  batch_.clear();
  Expected<void, std::string> read;
  for_each_piece(sample, end, [&](std::uint32_t strile, std::uint64_t at, std::uint64_t wanted) {
    batch_.push_back({strile, out + at, wanted});
    if (batch_.size() < TiffPieces::kMostPieces) return true;
    read = pieces_.read(batch_);
    batch_.clear();
    return read.has_value();
  });
  if (!read) return read;
  return pieces_.read(batch_);
}

}  // namespace varaza::imaging
