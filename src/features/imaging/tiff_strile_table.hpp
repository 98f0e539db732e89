#pragma once
// Where a TIFF's strips or tiles are (offset and byte count of each), read from the first
// directory's arrays in the file a window at a time instead of held whole as libtiff holds
// them: a file of millions of small strips then costs its pixels, not 16 bytes a strip.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"
#include "imaging/tiff_directory.hpp"

namespace varaza::imaging {

class TiffStrileTable {
 public:
  // The places read at a time from each array, from the first one asked for that is not
  // held on: a run of this many from there costs one read of each array.
  static constexpr std::uint32_t kWindowValues = 4096;

  struct Place {
    std::uint64_t offset = 0;
    std::uint64_t byte_count = 0;
  };

  // The table of `directory`, the first of `source` (which must outlive it), when that
  // lists exactly `striles` offsets and byte counts, each an unsigned integer of 1 to 8
  // bytes; none otherwise (byte counts left out, or libtiff's count differing from the
  // file's where it cut a single strip up), for libtiff's own arrays to answer.
  static std::optional<TiffStrileTable> find(const ByteSource& source,
                                             const TiffDirectory& directory, bool tiled,
                                             std::uint32_t striles);

  // The text of a table that cannot be read (its arrays pass the file's end).
  static constexpr const char* kUnreadable = "the TIFF strips' or tiles' places cannot be read";

  // The place of strip or tile `strile`; none past the count, or where the arrays cannot be
  // read.
  std::optional<Place> place(std::uint32_t strile);
  // Fills `out` with the offsets of the strips or tiles from `first`; whether they could be
  // read (under the count, within the file).
  bool offsets(std::uint32_t first, std::span<std::uint64_t> out);
  // The offset of strip or tile `first` when each of the `count` from it starts `step`
  // bytes after the one before; none otherwise.
  Expected<std::optional<std::uint64_t>, std::string> even_run(std::uint32_t first,
                                                               std::uint32_t count,
                                                               std::uint64_t step);

 private:
  // One array: where its values are, and a window of them read (all of them, when they fit
  // in the directory entry).
  struct Values {
    std::uint64_t at = 0;
    int width = 0;  // bytes of one value
    std::uint32_t window_first = 0;
    std::vector<std::uint64_t> window;
  };

  explicit TiffStrileTable(const ByteSource& source) : source_(&source) {}
  // The value at `index`, the window moved there when it does not hold it; none where the
  // array cannot be read there.
  std::optional<std::uint64_t> value(Values& values, std::uint32_t index);

  const ByteSource* source_;
  bool big_endian_ = false;
  std::uint32_t count_ = 0;
  Values offsets_;
  Values byte_counts_;
};

}  // namespace varaza::imaging
