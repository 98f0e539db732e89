/*
 * Reads a TIFF's header and first directory straight from a ByteSource, and can rebuild that
 * directory's bytes without chosen entries. read_first checks the byte-order mark and the version
 * (42 classic, 43 BigTIFF). It then sets the byte order and the word width (4 or 8) that every
 * later number() call depends on. Next it copies the directory, from its entry count through the
 * next-directory link, into bytes_ and decodes each entry from those bytes. keeping builds its
 * output from bytes_ and entries_, so it relies on read_first having filled both.
 */
#include "imaging/tiff_directory.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace varaza::imaging {
namespace {

// libtiff takes a directory of more entries for no directory at all.
constexpr std::uint64_t kMostEntries = 4096;

void store(std::uint8_t* at, std::uint64_t value, int width, bool big_endian) {
  for (int i = 0; i < width; ++i) {
    // Byte i of the value, least significant first, lands at position i, or mirrored from the end
    // when big-endian; 0x0102 at width 2 big-endian is stored as 01 02.
    at[big_endian ? width - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

bool read_exactly(const ByteSource& source, std::uint64_t at, std::span<std::uint8_t> out) {
  // A short read counts as failure, so callers only ever use buffers that are filled completely.
  auto read = source.read_at(at, out);
  return read && *read == out.size();
}

// The bytes of one value of each field type the format defines, 0 for others.
int type_bytes(std::uint16_t type) {
  switch (type) {
    case 1:  // BYTE
    case 2:  // ASCII
    case 6:  // SBYTE
    case 7:  // UNDEFINED
      return 1;
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 13:  // IFD
      return 4;
    case 5:   // RATIONAL
    case 10:  // SRATIONAL
    case 12:  // DOUBLE
    case 16:  // LONG8
    case 17:  // SLONG8
    case 18:  // IFD8
      return 8;
    default: return 0;
  }
}

}  // namespace

std::uint64_t tiff_number(const std::uint8_t* at, int width, bool big_endian) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    // Inverse of store: {0x00, 0x2A} at width 2 reads as 42 big-endian and as 0x2A00
    // little-endian.
    value |= std::uint64_t{at[i]} << (8 * (big_endian ? width - 1 - i : i));
  }
  return value;
}

std::uint64_t TiffDirectory::number(const std::uint8_t* at, int width) const {
  return tiff_number(at, width, big_endian_);
}

std::uint64_t TiffDirectory::data_bytes(const Entry& entry) {
  std::uint64_t bytes = 0;
  // An overflowing count saturates to UINT64_MAX, and an undefined type gives 0 bytes, so
  // data_outside is false for it.
  return __builtin_mul_overflow(entry.count, std::uint64_t(type_bytes(entry.type)), &bytes)
             ? UINT64_MAX
             : bytes;
}

std::optional<TiffDirectory> TiffDirectory::read_first(const ByteSource& source) {
  TiffDirectory directory;
  std::uint8_t head[16] = {};
  if (!read_exactly(source, 0, {head, 8})) return std::nullopt;
  if (head[0] == 'M' && head[1] == 'M') {
    directory.big_endian_ = true;
  } else if (head[0] != 'I' || head[1] != 'I') {
    return std::nullopt;
  }
  const std::uint64_t version = directory.number(head + 2, 2);
  const bool big = version == 43;  // BigTIFF: 64-bit counts and offsets
  if (!big && version != 42) return std::nullopt;
  // A BigTIFF header is 16 bytes, with its first-directory offset at byte 8; a classic one keeps
  // it at byte 4.
  if (big && !read_exactly(source, 8, {head + 8, 8})) return std::nullopt;
  directory.word_ = big ? 8 : 4;
  directory.offset_ = big ? directory.number(head + 8, 8) : directory.number(head + 4, 4);
  const int count_width = big ? 8 : 2;
  std::uint8_t count_bytes[8];
  if (!read_exactly(source, directory.offset_, {count_bytes, std::size_t(count_width)}))
    return std::nullopt;
  const std::uint64_t count = directory.number(count_bytes, count_width);
  // A directory with no entries is refused as well as an oversized one.
  if (count == 0 || count > kMostEntries) return std::nullopt;
  const std::size_t entry_bytes = 4 + 2 * directory.word_;
  // Count field, the entries, then the next-directory link: a classic directory of 3 entries takes
  // 2 + 3*12 + 4 = 42 bytes.
  directory.bytes_.resize(count_width + count * entry_bytes + directory.word_);
  if (!read_exactly(source, directory.offset_, directory.bytes_)) return std::nullopt;
  // Stops before the trailing link: with 42 bytes the entries start at 2, 14 and 26, and 38 + 4 is
  // not below 42.
  for (std::size_t at = count_width; at + directory.word_ < directory.bytes_.size();
       at += entry_bytes) {
    const std::uint8_t* entry = directory.bytes_.data() + at;
    const std::size_t field_at = at + 4 + directory.word_;
    directory.entries_.push_back(
        {static_cast<std::uint16_t>(directory.number(entry, 2)),
         static_cast<std::uint16_t>(directory.number(entry + 2, 2)),
         directory.number(entry + 4, directory.word_),
         directory.number(directory.bytes_.data() + field_at, directory.word_), field_at});
  }
  return directory;
}

std::vector<std::uint8_t> TiffDirectory::keeping(
    const std::function<bool(const Entry&)>& keep) const {
  const int count_width = word_ == 8 ? 8 : 2;
  const std::size_t entry_bytes = 4 + 2 * word_;
  // Same size as the original and zero-filled, so whatever follows the kept entries and the link
  // stays zero.
  std::vector<std::uint8_t> out(bytes_.size(), 0);
  std::size_t at = count_width;
  for (const Entry& entry : entries_) {
    if (!keep(entry)) continue;
    // Steps back from the value field over the tag, type and count to the entry's first byte.
    const std::size_t from = entry.field_at - 4 - word_;
    std::memcpy(out.data() + at, bytes_.data() + from, entry_bytes);
    at += entry_bytes;
  }
  store(out.data(), (at - count_width) / entry_bytes, count_width, big_endian_);
  // The next-directory link is placed right after the last kept entry; keeping 2 of 3 classic
  // entries puts it at bytes 26 to 29.
  std::memcpy(out.data() + at, bytes_.data() + bytes_.size() - word_, word_);
  return out;
}

}  // namespace varaza::imaging
