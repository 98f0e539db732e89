#include "imaging/tiff_pieces.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "imaging/image_format.hpp"
#include "imaging/tiff_jpeg_pieces.hpp"

namespace varaza::imaging {
namespace {

// The most of the file read at once for the pieces of a block, which may be many small ones.
constexpr std::uint64_t kMostRunRead = std::uint64_t{4} << 20;
// A piece past this many bytes is checked against what its samples could take.
constexpr std::uint64_t kLeastCheckedBytes = std::uint64_t{1} << 20;
// libtiff holds an offset and a byte count of 64 bits for each strip or tile, all of them
// from the first read on. Past this many, the places are read from the file's own arrays a
// window at a time instead, where its directory holds them plainly.
constexpr std::uint64_t kLibtiffStrileBytes = 2 * sizeof(std::uint64_t);
constexpr std::uint32_t kMostLibtiffStriles = 1 << 16;

constexpr const char* kTruncated = "the TIFF image data is truncated";

// What a pixel costs at the least through decoding and fitting (a stored grey one), in
// nanoseconds: the pieces' fixed work may take as long again, and a millisecond besides,
// less than opening and encoding any photo takes, so that a small picture may have a few
// hundred pieces of any kind.
constexpr std::uint64_t kPixelWork = 3;
constexpr std::uint64_t kLeastPieceWork = 1'000'000;

// The fixed work of handing one piece to libtiff's codec for `compression`, in nanoseconds,
// measured with pieces of a pixel or a few: the call itself, and the codec's start.
std::uint64_t piece_work(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:  // bits reversed or bytes swapped
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW: return 60;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return 170;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 240;
    // libjpeg's start, and at most that for the codecs not measured (zstd's is a sixth).
    default: return 3500;
  }
}

}  // namespace

Expected<void, std::string> check_piece_work(const TiffHeader& header, std::uint64_t pieces,
                                             std::uint64_t pixels) {
  const std::uint64_t allowed =
      std::min(saturating_product(pixels, kPixelWork), UINT64_MAX - kLeastPieceWork) +
      kLeastPieceWork;
  if (saturating_product(pieces, piece_work(header.compression)) > allowed) {
    return unexpected(std::string(header.tiled ? "the TIFF file has more compressed tiles"
                                               : "the TIFF file has more compressed strips") +
                      " than its pixels are worth decoding (each costs its codec a start)");
  }
  return {};
}

TiffPieces::TiffPieces(const TiffFile& file) : file_(&file) {
  const TiffHeader& header = file.header();
  // A JPEG codec may read libtiff's arrays as the file opens (for its subsampling), and an
  // old-style one reads the file itself.
  if (header.striles > kMostLibtiffStriles && header.compression != COMPRESSION_JPEG &&
      header.compression != COMPRESSION_OJPEG && file.directory()) {
    table_ = TiffStrileTable::find(file.source(), *file.directory(), header.tiled, header.striles);
  }
  places_.reserve(kMostPieces);
}

std::uint64_t TiffPieces::libtiff_arrays_bytes() const {
  return table_ ? 0 : saturating_product(file_->header().striles, kLibtiffStrileBytes);
}

Expected<void, std::string> TiffPieces::read_stored(std::uint32_t first, std::uint32_t count,
                                                    std::uint64_t step, std::uint8_t* out,
                                                    std::uint64_t used) {
  auto run = even_run(first, count, step);
  if (!run) return unexpected(std::move(run).error());
  if (*run) {
    auto read = file_->source().read_at(**run, {out, used});
    if (!read) return unexpected(std::move(read).error());
    if (*read < used) return unexpected(std::string(kTruncated));
    return {};
  }
  const std::uint64_t size = file_->source().size();
  const std::uint64_t last_length = used - std::uint64_t{count - 1} * step;
  for (std::uint32_t done = 0; done < count;) {
    const auto batch =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, kMostPieces));
    offsets_.resize(batch);
    if (auto found = strip_offsets(first + done); !found) return found;
    const auto length = [&](std::uint32_t i) { return done + i + 1 < count ? step : last_length; };
    std::uint64_t first_byte = UINT64_MAX;
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < batch; ++i) {
      if (offsets_[i] > size || length(i) > size - offsets_[i])
        return unexpected(std::string(kTruncated));
      first_byte = std::min(first_byte, offsets_[i]);
      end = std::max(end, offsets_[i] + length(i));
    }
    auto held = hold_span(first_byte, end, std::uint64_t{batch} * step);
    if (!held) return unexpected(std::move(held).error());
    for (std::uint32_t i = 0; i < batch; ++i) {
      const FilePlace place{offsets_[i], length(i)};
      const std::uint8_t* bytes = *held ? held_bytes(place) : nullptr;
      if (bytes == nullptr) {
        auto read = bytes_at(place);
        if (!read) return unexpected(std::move(read).error());
        bytes = *read;
      }
      // One-byte strips, by the million, are copied without a call each.
      std::uint8_t* to = out + std::uint64_t{done + i} * step;
      if (place.length == 1) {
        *to = *bytes;
      } else {
        std::memcpy(to, bytes, place.length);
      }
    }
    done += batch;
  }
  return {};
}

Expected<std::optional<std::uint64_t>, std::string> TiffPieces::even_run(std::uint32_t first,
                                                                         std::uint32_t count,
                                                                         std::uint64_t step) {
  if (table_) return table_->even_run(first, count, step);
  TIFF* tiff = file_->tiff();
  int error = 0;
  std::optional<std::uint64_t> at = TIFFGetStrileOffsetWithErr(tiff, first, &error);
  for (std::uint32_t i = 1; i < count && at; ++i) {
    if (TIFFGetStrileOffsetWithErr(tiff, first + i, &error) != *at + i * step) at.reset();
  }
  if (error || file_->failed()) return unexpected(file_->error_or(TiffStrileTable::kUnreadable));
  return at;
}

Expected<void, std::string> TiffPieces::strip_offsets(std::uint32_t first) {
  if (table_) {
    if (!table_->offsets(first, offsets_))
      return unexpected(std::string(TiffStrileTable::kUnreadable));
    return {};
  }
  int error = 0;
  for (std::size_t i = 0; i < offsets_.size(); ++i) {
    offsets_[i] =
        TIFFGetStrileOffsetWithErr(file_->tiff(), first + static_cast<std::uint32_t>(i), &error);
  }
  if (error || file_->failed()) return unexpected(file_->error_or(TiffStrileTable::kUnreadable));
  return {};
}

Expected<void, std::string> TiffPieces::read(std::span<const Piece> pieces) {
  if (file_->header().compression == COMPRESSION_OJPEG) {
    for (const Piece& piece : pieces) {
      if (auto decoded = decode_from_file(piece); !decoded) return decoded;
    }
    return {};
  }
  places_.resize(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (auto refused = place_of(pieces[i], places_[i])) return unexpected(std::move(*refused));
  }
  auto held = find_run();
  if (!held) return unexpected(std::move(held).error());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::uint8_t* bytes = *held ? held_bytes(places_[i]) : nullptr;
    if (bytes == nullptr) {
      auto read = bytes_at(places_[i]);
      if (!read) return unexpected(std::move(read).error());
      bytes = *read;
    }
    if (auto decoded = decode(pieces[i], bytes, places_[i]); !decoded) return decoded;
  }
  return {};
}

std::optional<std::string> TiffPieces::place_of(const Piece& piece, FilePlace& place) {
  TIFF* tiff = file_->tiff();
  const TiffHeader& header = file_->header();
  const bool stored = header.compression == COMPRESSION_NONE;
  if (table_) {
    const auto found = table_->place(piece.strile);
    if (!found) return std::string(TiffStrileTable::kUnreadable);
    place = {found->offset, found->byte_count};
  } else {
    int offset_error = 0;
    int length_error = 0;
    // The first of these reads libtiff's arrays, which the memory figure counts.
    place = {TIFFGetStrileOffsetWithErr(tiff, piece.strile, &offset_error),
             TIFFGetStrileByteCountWithErr(tiff, piece.strile, &length_error)};
    if (offset_error || length_error || file_->failed())
      return file_->error_or(TiffStrileTable::kUnreadable);
  }
  const auto refused = [&](const char* why) {
    return std::string(header.tiled ? "the TIFF tile " : "the TIFF strip ") +
           std::to_string(piece.strile) + why;
  };
  if (stored) {
    // Samples stored as they are take as many bytes as their rows, whatever the byte count
    // says, as libtiff reads them.
    place.length = piece.wanted;
  } else if (place.length == 0) {
    return refused(" has no bytes");
  } else if (place.length > kDecodedSizeLimit ||
             (place.length > kLeastCheckedBytes &&
              (place.length - 4096) / 10 >
                  (header.tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)))) {
    // Beyond what any codec takes for the samples of one strip or tile (libtiff's own bound).
    return refused(" declares more bytes than its samples could take");
  }
  const std::uint64_t size = file_->source().size();
  if (place.offset > size || place.length > size - place.offset)
    return refused(" ends past the end of the file");
  return std::nullopt;
}

Expected<bool, std::string> TiffPieces::find_run() {
  std::uint64_t first = UINT64_MAX;
  std::uint64_t last = 0;
  std::uint64_t used = 0;
  bool in_order = true;
  for (const FilePlace& place : places_) {
    in_order = in_order && (first == UINT64_MAX || place.offset >= last);
    first = std::min(first, place.offset);
    last = std::max(last, place.offset + place.length);
    used += place.length;
  }
  if (places_.empty()) return false;
  auto held = hold_span(first, last, used);
  if (!held || *held) return held;
  // Further ones in order, as close together, a few megabytes at a time, reading no byte past
  // the last of them and none twice; others each on its own, as libtiff reads them (reading
  // on past a piece would read mostly the bytes between them: a row of tiles stored column
  // by column would be read whole for each row).
  if (in_order && (last - first) / 4 <= used) run_end_ = last;
  return false;
}

Expected<bool, std::string> TiffPieces::hold_span(std::uint64_t first, std::uint64_t end,
                                                  std::uint64_t used) {
  const std::uint64_t extent = end - first;
  run_end_ = 0;
  // Pieces in any order within a few megabytes, at least a quarter of it theirs (a plane's
  // among those of three others, stored strip by strip), are read at once.
  if (extent > kMostRunRead || extent / 4 > used) return false;
  if (first >= file_place_.offset && end <= file_place_.offset + file_place_.length)
    return true;  // held from the last read
  file_bytes_.resize(extent);
  file_place_ = {first, 0};  // nothing held unless it is all read
  auto read = file_->source().read_at(first, file_bytes_);
  if (!read) return unexpected(std::move(read).error());
  if (*read < extent) return false;
  file_place_.length = extent;
  return true;
}

Expected<const std::uint8_t*, std::string> TiffPieces::bytes_at(FilePlace place) {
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
  if (*read < place.length) return unexpected(std::string(kTruncated));
  file_place_.length = *read;
  return file_bytes_.data();
}

Expected<void, std::string> TiffPieces::decode(const Piece& piece, const std::uint8_t* bytes,
                                               FilePlace place) {
  // libtiff's JPEG codec gives no hook into its libjpeg: the JPEG reader's limits are
  // checked on the piece's markers before it is handed the piece.
  if (file_->header().compression == COMPRESSION_JPEG) {
    if (auto admitted = admit_jpeg_piece({bytes, place.length}, file_->header()); !admitted)
      return admitted;
  }
  // libtiff's codecs only read the bytes they are given.
  if (!TIFFReadFromUserBuffer(file_->tiff(), piece.strile, const_cast<std::uint8_t*>(bytes),
                              static_cast<tmsize_t>(place.length), piece.out,
                              static_cast<tmsize_t>(piece.wanted)) ||
      file_->failed())
    return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
  return {};
}

Expected<void, std::string> TiffPieces::decode_from_file(const Piece& piece) {
  TIFF* tiff = file_->tiff();
  const auto size = static_cast<tmsize_t>(piece.wanted);
  const tmsize_t read = file_->header().tiled
                            ? TIFFReadEncodedTile(tiff, piece.strile, piece.out, size)
                            : TIFFReadEncodedStrip(tiff, piece.strile, piece.out, size);
  if (read < 0 || file_->failed())
    return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
  return {};
}

}  // namespace varaza::imaging
