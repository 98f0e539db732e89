#pragma once
// The bytes of a TIFF's strips and tiles, fetched from the file and decoded: each piece's
// place looked up and checked once, the pieces of a block read in as few reads as their
// places allow (at once where they lie close together, in any order, overlapping or not),
// and each piece handed to libtiff's codec in one place, or copied where it is stored as it
// decodes. Shared by the TIFF blocks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/tiff_file.hpp"
#include "imaging/tiff_strile_table.hpp"

namespace varaza::imaging {

// Refused when the pieces a reader hands to libtiff's codec, `pieces` of them holding
// `pixels` pixels (those of each plane counted), would cost more in the codec's fixed work
// (a start of libjpeg, of zlib, ...) than the pixels themselves: such a file then costs at
// most twice what the same picture in few pieces does.
Expected<void, std::string> check_piece_work(const TiffHeader& header, std::uint64_t pieces,
                                             std::uint64_t pixels);

class TiffPieces {
 public:
  // One strip or tile to decode: its first `wanted` bytes into `out`.
  struct Piece {
    std::uint32_t strile = 0;
    std::uint8_t* out = nullptr;
    std::uint64_t wanted = 0;
  };
  // The most pieces read together: their places are held meanwhile.
  static constexpr std::size_t kMostPieces = TiffStrileTable::kWindowValues;

  // The pieces of `file`, which must outlive them.
  explicit TiffPieces(const TiffFile& file);

  // What libtiff's own arrays of the pieces' places hold, when they are used.
  std::uint64_t libtiff_arrays_bytes() const;

  // Reads the `count` strips from `first`, stored as they decode, into `out`, each `step`
  // bytes after the one before and `used` bytes in all: straight, in one read, where they lie
  // so in the file; else copied, a batch at a time, from as few reads as their places allow.
  Expected<void, std::string> read_stored(std::uint32_t first, std::uint32_t count,
                                          std::uint64_t step, std::uint8_t* out,
                                          std::uint64_t used);
  // Decodes each of `pieces`, at most kMostPieces of one block. The error is libtiff's text
  // or ours.
  Expected<void, std::string> read(std::span<const Piece> pieces);

 private:
  // Where a strip's or tile's bytes are in the file: as many as its codec is given.
  struct FilePlace {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  // Sets `place` to where `piece`'s bytes are, checked against the file and what its
  // samples could take; why it is refused otherwise.
  std::optional<std::string> place_of(const Piece& piece, FilePlace& place);
  // The offset of the `count` strips from `first` when each starts `step` bytes after the
  // one before; none otherwise.
  Expected<std::optional<std::uint64_t>, std::string> even_run(std::uint32_t first,
                                                               std::uint32_t count,
                                                               std::uint64_t step);
  // Fills offsets_ with the offsets of the strips from `first`.
  Expected<void, std::string> strip_offsets(std::uint32_t first);
  // Reads the file's bytes of places_ at once where they lie close together; else, where
  // they lie in order, sets run_end_ to the end of the last of them for bytes_at to read on
  // to (0 otherwise). Whether the bytes read hold every one of them.
  Expected<bool, std::string> find_run();
  // Reads the bytes from `first` to `end` at once when they lie within a few megabytes and a
  // quarter of them at least are the `used` bytes of pieces, unless the last read holds
  // them. Whether they are held.
  Expected<bool, std::string> hold_span(std::uint64_t first, std::uint64_t end, std::uint64_t used);
  // The bytes at `place`, which the last read holds.
  const std::uint8_t* held_bytes(FilePlace place) const {
    return file_bytes_.data() + (place.offset - file_place_.offset);
  }
  // The bytes of the file at `place`, read unless the last read holds them; a read goes on
  // to the end of the run, up to 4 MiB.
  Expected<const std::uint8_t*, std::string> bytes_at(FilePlace place);
  // Hands the `place.length` bytes at `bytes`, piece's, to libtiff's codec.
  Expected<void, std::string> decode(const Piece& piece, const std::uint8_t* bytes,
                                     FilePlace place);
  // An old-style JPEG's codec reads the file itself.
  Expected<void, std::string> decode_from_file(const Piece& piece);

  const TiffFile* file_;
  std::optional<TiffStrileTable> table_;  // else libtiff's arrays give the places
  std::vector<FilePlace> places_;         // of the pieces being read
  std::vector<std::uint64_t> offsets_;    // of the strips stored as they decode being read
  std::vector<std::uint8_t> file_bytes_;  // the file's bytes at file_place_
  FilePlace file_place_;
  std::uint64_t run_end_ = 0;
};

}  // namespace varaza::imaging
