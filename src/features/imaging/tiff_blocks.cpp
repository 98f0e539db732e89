#include "imaging/tiff_blocks.hpp"

#include <tiffio.h>

#include <algorithm>

#include "imaging/image_format.hpp"
#include "imaging/tiff_jpeg_pieces.hpp"

namespace varaza::imaging {
namespace {

// A block of strips holds about this much, in whole strips, and at most a window of the
// strips' table: what a strip costs on its own (finding its bytes, handing its rows on) is
// then paid once for many rows where strips are small, down to one row of one pixel each.
constexpr std::uint64_t kLeastBlockBytes = std::uint64_t{1} << 20;
// The most of the file read at once for the pieces of a block, which may be many small ones.
constexpr std::uint64_t kMostRunRead = 4 * kLeastBlockBytes;
// The format's least tile side; libtiff only warns of smaller ones, whose own cost would
// outweigh their pixels (an 8192-pixel square of one-pixel tiles has 67 million).
constexpr std::uint32_t kLeastTileSide = 16;
// libtiff holds an offset and a byte count of 64 bits for each strip or tile, all of them
// from the first read on. Past this many, the places are read from the file's own arrays a
// window at a time instead, where its directory holds them plainly.
constexpr std::uint64_t kLibtiffStrileBytes = 2 * sizeof(std::uint64_t);
constexpr std::uint32_t kMostLibtiffStriles = 1 << 16;

}  // namespace

Expected<TiffBlocks, std::string> TiffBlocks::open(const TiffFile& file,
                                                   std::vector<std::uint16_t> planes,
                                                   std::uint32_t unit_rows) {
  const TiffHeader& header = file.header();
  TiffBlocks blocks(file, std::move(planes));
  blocks.piece_width_ = header.width;
  if (header.tiled) {
    if (header.tile_width < kLeastTileSide || header.tile_length < kLeastTileSide)
      return unexpected(std::string("unsupported TIFF tile size (less than 16 pixels a side)"));
    blocks.piece_width_ = header.tile_width;
  }
  blocks.pieces_across_ = header.width == 0 ? 0 : (header.width - 1) / blocks.piece_width_ + 1;
  blocks.piece_rows_ = header.rows_per_block();
  blocks.unit_rows_ = std::max<std::uint32_t>(unit_rows, 1);
  TIFF* tiff = file.tiff();
  blocks.unit_bytes_ = header.tiled ? TIFFVTileSize64(tiff, blocks.unit_rows_)
                                    : TIFFVStripSize64(tiff, blocks.unit_rows_);
  if (blocks.unit_bytes_ == 0 || file.failed())
    return unexpected(file.error_or("the TIFF strip or tile size is zero"));
  blocks.rows_per_block_ = blocks.piece_rows_;
  std::uint16_t fill_order = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fill_order);
  // libtiff would reverse the bits of each byte, or swap the bytes of each sample.
  const bool as_read =
      fill_order == FILLORDER_MSB2LSB && (header.bits_per_sample <= 8 || !TIFFIsByteSwapped(tiff));
  blocks.stored_as_decoded_ = !header.tiled && header.compression == COMPRESSION_NONE && as_read;
  // Strips are stacked whole in a block, which then holds rows at one pitch throughout.
  if (!header.tiled && blocks.piece_rows_ % blocks.unit_rows_ == 0) {
    const std::uint64_t strips_down =
        (std::max<std::uint64_t>(header.height, 1) - 1) / blocks.piece_rows_ + 1;
    // A block's strips are found in one window of the table, which their reading then reads
    // once whatever it asks twice; strips read as they are stored are found once.
    const std::uint64_t most =
        blocks.stored_as_decoded_
            ? strips_down
            : std::min<std::uint64_t>(strips_down, TiffStrileTable::kWindowValues);
    const std::uint64_t strips = std::clamp<std::uint64_t>(
        kLeastBlockBytes / blocks.bytes_of_rows(blocks.piece_rows_), 1, most);
    blocks.rows_per_block_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        strips * blocks.piece_rows_, std::max<std::uint32_t>(header.height, 1)));
  }
  blocks.piece_bytes_ = blocks.bytes_of_rows(blocks.rows_per_block_);
  // A JPEG codec may read libtiff's arrays as the file opens (for its subsampling), and an
  // old-style one reads the file itself.
  if (header.striles > kMostLibtiffStriles && header.compression != COMPRESSION_JPEG &&
      header.compression != COMPRESSION_OJPEG) {
    blocks.table_ = TiffStrileTable::find(file.source(), header.tiled, header.striles);
  }
  const std::uint64_t libtiff_arrays =
      blocks.table_ ? 0 : saturating_product(header.striles, kLibtiffStrileBytes);
  const std::uint64_t held = saturating_product(
      saturating_product(blocks.pieces_across_, blocks.piece_bytes_), blocks.planes_.size());
  auto beyond = held_beyond_samples(header, held, libtiff_arrays);
  if (!beyond) return unexpected(std::move(beyond).error());
  blocks.beyond_samples_ = *beyond;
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
    if (stored_as_decoded_) {
      auto read = read_as_stored(samples_[plane], end, out.data());
      if (!read) return unexpected(std::move(read).error());
      if (*read) continue;
    }
    if (header.compression != COMPRESSION_OJPEG) {
      if (auto found = find_run(samples_[plane], end); !found) return found;
    }
    auto decoded = for_each_piece(
        samples_[plane], end, [&](std::uint32_t strile, std::uint64_t at, std::uint64_t wanted) {
          return decode(strile, out.data() + at, wanted);
        });
    if (!decoded) return decoded;
  }
  block_end_ = end;
  return {};
}

template <class Visit>
Expected<void, std::string> TiffBlocks::for_each_piece(std::uint16_t sample, std::uint32_t end,
                                                       const Visit& visit) const {
  TIFF* tiff = file_->tiff();
  if (file_->header().tiled) {
    const std::uint64_t wanted = bytes_of_rows(end - block_start_);
    for (std::uint32_t piece = 0; piece < pieces_across_; ++piece) {
      const std::uint32_t tile =
          TIFFComputeTile(tiff, piece * piece_width_, block_start_, 0, sample);
      if (auto visited = visit(tile, piece * piece_bytes_, wanted); !visited) return visited;
    }
    return {};
  }
  // Strips one under the other.
  std::uint64_t at = 0;
  for (std::uint64_t top = block_start_; top < end; top += piece_rows_) {
    const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(piece_rows_, end - top));
    const std::uint32_t strip = TIFFComputeStrip(tiff, static_cast<std::uint32_t>(top), sample);
    if (auto visited = visit(strip, at, bytes_of_rows(rows)); !visited) return visited;
    at += bytes_of_rows(rows);
  }
  return {};
}

Expected<bool, std::string> TiffBlocks::read_as_stored(std::uint16_t sample, std::uint32_t end,
                                                       std::uint8_t* out) {
  TIFF* tiff = file_->tiff();
  const std::uint32_t first = TIFFComputeStrip(tiff, block_start_, sample);
  const std::uint32_t strips = (end - block_start_ - 1) / piece_rows_ + 1;
  const std::uint64_t step = bytes_of_rows(piece_rows_);
  std::optional<std::uint64_t> at;
  if (table_) {
    auto run = table_->even_run(first, strips, step);
    if (!run) return unexpected(std::move(run).error());
    at = *run;
  } else {
    int error = 0;
    at = TIFFGetStrileOffsetWithErr(tiff, first, &error);
    for (std::uint32_t i = 1; i < strips && at; ++i) {
      if (TIFFGetStrileOffsetWithErr(tiff, first + i, &error) != *at + i * step) at.reset();
    }
    if (error || file_->failed())
      return unexpected(file_->error_or("the TIFF strips' places cannot be read"));
  }
  if (!at) return false;
  const std::uint64_t used = bytes_of_rows(end - block_start_);
  auto read = file_->source().read_at(*at, {out, used});
  if (!read) return unexpected(std::move(read).error());
  if (*read < used) return unexpected(std::string("the TIFF image data is truncated"));
  return true;
}

Expected<void, std::string> TiffBlocks::find_run(std::uint16_t sample, std::uint32_t end) {
  std::uint64_t first = UINT64_MAX;
  std::uint64_t last = 0;
  std::uint64_t used = 0;
  bool in_order = true;
  auto placed = for_each_piece(sample, end,
                               [&](std::uint32_t strile, std::uint64_t,
                                   std::uint64_t wanted) -> Expected<void, std::string> {
                                 auto place = place_of(strile, wanted);
                                 if (!place) return unexpected(std::move(place).error());
                                 in_order =
                                     in_order && (first == UINT64_MAX || place->offset >= last);
                                 first = std::min(first, place->offset);
                                 last = std::max(last, place->offset + place->length);
                                 used += place->length;
                                 return {};
                               });
  if (!placed) return placed;
  const std::uint64_t extent = last - first;
  run_end_ = 0;
  // Pieces in any order within a few megabytes, at least a quarter of it theirs (a plane's
  // among those of three others, stored strip by strip), are read at once.
  if (extent <= kMostRunRead && extent / 4 <= used) {
    file_bytes_.resize(extent);
    file_place_ = {first, 0};  // nothing held unless it is all read
    auto read = file_->source().read_at(first, file_bytes_);
    if (!read) return unexpected(std::move(read).error());
    if (*read == extent) file_place_.length = extent;
    return {};
  }
  // Further ones in order a few megabytes at a time, reading no byte past the last of them
  // and none twice; others each on its own, as libtiff reads them.
  if (in_order) run_end_ = last;
  return {};
}

Expected<TiffBlocks::FilePlace, std::string> TiffBlocks::place_of(std::uint32_t strile,
                                                                  std::uint64_t wanted) {
  TIFF* tiff = file_->tiff();
  const TiffHeader& header = file_->header();
  FilePlace place;
  if (table_) {
    auto found = table_->place(strile);
    if (!found) return unexpected(std::move(found).error());
    place = {found->offset, found->byte_count};
  } else {
    int offset_error = 0;
    int length_error = 0;
    // The first of these reads libtiff's arrays, which the memory figure counts.
    place = {TIFFGetStrileOffsetWithErr(tiff, strile, &offset_error),
             TIFFGetStrileByteCountWithErr(tiff, strile, &length_error)};
    if (offset_error || length_error || file_->failed())
      return unexpected(file_->error_or("the TIFF strips' or tiles' places cannot be read"));
  }
  const auto refused = [&](const char* why) {
    return unexpected(std::string(header.tiled ? "the TIFF tile " : "the TIFF strip ") +
                      std::to_string(strile) + why);
  };
  const std::uint64_t whole = header.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
  if (header.compression == COMPRESSION_NONE) {
    // Samples stored as they are take as many bytes as their rows, whatever the byte count
    // says, as libtiff reads them.
    place.length = wanted;
  } else if (place.length == 0) {
    return refused(" has no bytes");
  } else if (place.length > kDecodedSizeLimit ||
             (place.length > kLeastBlockBytes && (place.length - 4096) / 10 > whole)) {
    // Beyond what any codec takes for the samples of one strip or tile (libtiff's own bound).
    return refused(" declares more bytes than its samples could take");
  }
  const std::uint64_t size = file_->source().size();
  if (place.offset > size || place.length > size - place.offset)
    return refused(" ends past the end of the file");
  return place;
}

Expected<void, std::string> TiffBlocks::decode(std::uint32_t strile, std::uint8_t* out,
                                               std::uint64_t wanted) {
  TIFF* tiff = file_->tiff();
  const TiffHeader& header = file_->header();
  const auto size = static_cast<tmsize_t>(wanted);
  const auto failed = [&] {
    return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
  };
  // An old-style JPEG's codec reads the file itself.
  if (header.compression == COMPRESSION_OJPEG) {
    const tmsize_t read = header.tiled ? TIFFReadEncodedTile(tiff, strile, out, size)
                                       : TIFFReadEncodedStrip(tiff, strile, out, size);
    if (read < 0 || file_->failed()) return failed();
    return {};
  }
  auto place = place_of(strile, wanted);
  if (!place) return unexpected(std::move(place).error());
  auto bytes = file_bytes(*place);
  if (!bytes) return unexpected(std::move(bytes).error());
  // libtiff's codec gives no hook into its libjpeg: the JPEG reader's limits are checked
  // on the piece's markers before it is handed the piece.
  if (header.compression == COMPRESSION_JPEG) {
    if (auto admitted = admit_jpeg_piece({*bytes, place->length}, header); !admitted)
      return admitted;
  }
  if (!TIFFReadFromUserBuffer(tiff, strile, *bytes, static_cast<tmsize_t>(place->length), out,
                              size) ||
      file_->failed())
    return failed();
  return {};
}

Expected<std::uint8_t*, std::string> TiffBlocks::file_bytes(FilePlace place) {
  if (place.offset >= file_place_.offset &&
      place.offset - file_place_.offset <= file_place_.length &&
      place.length <= file_place_.length - (place.offset - file_place_.offset)) {
    return file_bytes_.data() + (place.offset - file_place_.offset);
  }
  const std::uint64_t run_left = run_end_ > place.offset ? run_end_ - place.offset : 0;
  file_bytes_.resize(std::max(place.length, std::min(run_left, kMostRunRead)));
  file_place_ = {place.offset, 0};  // nothing held unless it is all read
  auto read = file_->source().read_at(place.offset, file_bytes_);
  if (!read) return unexpected(std::move(read).error());
  if (*read < place.length) return unexpected(std::string("the TIFF image data is truncated"));
  file_place_.length = *read;
  return file_bytes_.data();
}

}  // namespace varaza::imaging
