#pragma once
// A TIFF's first directory as the file lays it out (classic or BigTIFF, either byte order),
// read from the file's own bytes before libtiff reads it: its entries' tags, types, counts
// and value fields, and the directory's bytes rewritten without some of its entries.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "imaging/byte_source.hpp"

namespace varaza::imaging {

// The unsigned number of `width` bytes at `at`, in the byte order given.
std::uint64_t tiff_number(const std::uint8_t* at, int width, bool big_endian);

class TiffDirectory {
 public:
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t value = 0;   // the value field as a number: where the data is, when it does
                               // not fit in the field
    std::size_t field_at = 0;  // where the value field is in the directory's bytes
  };

  // The first directory of `source`; none when the file does not lay one out plainly (not a
  // TIFF, cut short, or more entries than libtiff reads), for libtiff to judge.
  static std::optional<TiffDirectory> read_first(const ByteSource& source);

  bool big_endian() const { return big_endian_; }
  // The bytes of an entry's value field: 4, or 8 in a BigTIFF.
  int field_bytes() const { return word_; }
  const std::vector<Entry>& entries() const { return entries_; }
  const std::uint8_t* field(const Entry& entry) const { return bytes_.data() + entry.field_at; }
  // The number of `width` bytes at `at`, in the file's byte order.
  std::uint64_t number(const std::uint8_t* at, int width) const;
  // The bytes of the data of `entry` (its count times its type's size, saturated; 0 for a
  // type the format does not define).
  static std::uint64_t data_bytes(const Entry& entry);
  // Whether the data of `entry` lies outside the directory, where its value field points.
  bool data_outside(const Entry& entry) const { return data_bytes(entry) > std::uint64_t(word_); }

  // Where the directory is, and its bytes with only the entries `keep` holds to, in their
  // order, followed by its link to the next directory (as long as the original, zeros after).
  std::uint64_t offset() const { return offset_; }
  std::vector<std::uint8_t> keeping(const std::function<bool(const Entry&)>& keep) const;

 private:
  bool big_endian_ = false;
  int word_ = 4;
  std::uint64_t offset_ = 0;
  std::vector<std::uint8_t> bytes_;  // from the entry count to the next directory's offset
  std::vector<Entry> entries_;
};

}  // namespace varaza::imaging
