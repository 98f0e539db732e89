/*
 * Finds the EXIF orientation in a TIFF-structured block, which may start with an "Exif\0\0"
 * prefix. The byte-order mark decides how TiffBytes reads values, and every read is checked for
 * bounds first. Only the first directory is searched, for tag 274 holding a single SHORT or LONG.
 * Anything missing or malformed gives upright.
 */
#include "imaging/orientation.hpp"

#include <cstring>
#include <string_view>

namespace varaza::imaging {
namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
constexpr std::size_t kEntrySize = 12;

// Bounds-checked reads of the TIFF structure in its declared byte order.
class TiffBytes {
 public:
  TiffBytes(std::span<const std::uint8_t> bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  // Tests the offset first, so size minus offset cannot wrap; the 64-bit arguments let entry
  // offsets grow past 32 bits without wrapping either. With 100 bytes: offset 96 and length 4
  // pass, offset 97 fails.
  bool has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // Reads without a bounds check; each caller tests has() first.
  std::uint16_t u16(std::size_t at) const {
    return big_endian_ ? std::uint16_t(bytes_[at] << 8 | bytes_[at + 1])
                       : std::uint16_t(bytes_[at + 1] << 8 | bytes_[at]);
  }
  std::uint32_t u32(std::size_t at) const {
    // Built from two u16 reads. Little-endian bytes 01 02 03 04 give 0x0403 << 16 | 0x0201 =
    // 0x04030201.
    return big_endian_ ? std::uint32_t(u16(at)) << 16 | u16(at + 2)
                       : std::uint32_t(u16(at + 2)) << 16 | u16(at);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
};

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

Orientation orientation_from_tag(std::uint32_t value) {
  // Tag values outside 1..8 fall back to upright.
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::upright;
}

Orientation exif_orientation(std::span<const std::uint8_t> exif) {
  using namespace std::string_view_literals;
  if (starts_with(exif, "Exif\0\0"sv)) exif = exif.subspan(6);
  bool big_endian;
  // A TIFF header is the byte-order mark followed by 42 in that byte order.
  if (starts_with(exif, "MM\0\x2A"sv))
    big_endian = true;
  else if (starts_with(exif, "II\x2A\0"sv))
    big_endian = false;
  else
    return Orientation::upright;

  const TiffBytes tiff(exif, big_endian);
  if (!tiff.has(4, 4)) return Orientation::upright;
  // Bytes 4..7 of the header hold the offset of the first directory.
  const std::uint32_t directory = tiff.u32(4);
  if (!tiff.has(directory, 2)) return Orientation::upright;
  const std::uint16_t entries = tiff.u16(directory);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Each 12-byte entry holds its tag (2 bytes), type (2), count (4) and value (4), after the
    // 2-byte entry count.
    const std::uint64_t entry = directory + 2 + std::uint64_t{i} * kEntrySize;
    // A truncated directory ends the search and gives upright.
    if (!tiff.has(entry, kEntrySize)) break;
    if (tiff.u16(entry) != kOrientationTag) continue;
    // An orientation entry with a count other than 1 is not trusted and gives upright.
    if (tiff.u32(entry + 4) != 1) break;
    // A single value sits at the start of the entry's value field.
    const std::uint16_t type = tiff.u16(entry + 2);
    if (type == kShortType) return orientation_from_tag(tiff.u16(entry + 8));
    if (type == kLongType) return orientation_from_tag(tiff.u32(entry + 8));
    // Any other value type also gives upright.
    break;
  }
  return Orientation::upright;
}

}  // namespace varaza::imaging
