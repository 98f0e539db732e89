/*
 * Builds a lazy table of a TIFF's strip or tile places from the first directory. find scans the
 * directory once for the offsets and byte-counts tags; arrays small enough to sit in the entry are
 * loaded whole, others keep only their file offset. place, offsets and even_run all fetch values
 * through value, which keeps one window of up to kWindowValues values per array and rereads the
 * file only when an index falls outside it. The two arrays' windows move independently, so reading
 * both at the same strile costs at most one read of each.
 */
#include "imaging/tiff_strile_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace varaza::imaging {
namespace {

// A value of `kWidth` bytes as one load and at most one byte swap: for a file of millions of
// strips, loading the windows is most of what the table costs.
template <int kWidth>
std::uint64_t load_fixed(const std::uint8_t* at, bool big_endian) {
  // On a big-endian machine the single load would be in the wrong order, so each value goes
  // through tiff_number instead.
  if constexpr (std::endian::native != std::endian::little)
    return tiff_number(at, kWidth, big_endian);
  std::uint64_t value = 0;
  std::memcpy(&value, at, kWidth);
  // Example, kWidth 2 with the big-endian bytes 12 34: the load gives 0x3412; swapping moves that
  // to 0x1234 in the top 16 bits, and shifting right by 48 leaves 0x1234.
  return big_endian ? __builtin_bswap64(value) >> (64 - 8 * kWidth) : value;
}

// `out.size()` values of `width` bytes from `bytes`.
void load_all(std::span<const std::uint8_t> bytes, int width, bool big_endian,
              std::span<std::uint64_t> out) {
  // A templated lambda, so each width's loop has its width fixed at compile time.
  const auto fixed = [&]<int kWidth>() {
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = load_fixed<kWidth>(&bytes[i * kWidth], big_endian);
    }
  };
  switch (width) {
    case 1: return fixed.template operator()<1>();
    case 2: return fixed.template operator()<2>();
    case 4: return fixed.template operator()<4>();
    // find refuses a width of 0, so the default case is reached only for 8-byte values.
    default: return fixed.template operator()<8>();
  }
}

// The bytes of one value of an unsigned integer field type (BYTE, SHORT, LONG, IFD, LONG8,
// IFD8), 0 for the others.
int width_of(std::uint16_t type) {
  switch (type) {
    case 1: return 1;
    case 3: return 2;
    case 4:
    case 13: return 4;
    case 16:
    case 18: return 8;
    default: return 0;
  }
}

// A short read counts as a failure, the same as a failed one.
bool read_exactly(const ByteSource& source, std::uint64_t at, std::span<std::uint8_t> out) {
  auto read = source.read_at(at, out);
  return read && *read == out.size();
}

}  // namespace

std::optional<TiffStrileTable> TiffStrileTable::find(const ByteSource& source,
                                                     const TiffDirectory& directory, bool tiled,
                                                     std::uint32_t striles) {
  TiffStrileTable table(source);
  table.big_endian_ = directory.big_endian();
  const int word = directory.field_bytes();
  // The TIFF tags StripOffsets/StripByteCounts (273/279) or TileOffsets/TileByteCounts (324/325).
  const std::uint64_t offsets_tag = tiled ? 324 : 273;
  const std::uint64_t counts_tag = tiled ? 325 : 279;
  bool offsets_found = false;
  bool counts_found = false;
  for (const TiffDirectory::Entry& entry : directory.entries()) {
    // libtiff keeps the first of a repeated tag.
    bool* found = entry.tag == offsets_tag  ? &offsets_found
                  : entry.tag == counts_tag ? &counts_found
                                            : nullptr;
    if (found == nullptr || *found) continue;
    *found = true;
    Values& values = entry.tag == offsets_tag ? table.offsets_ : table.byte_counts_;
    values.width = width_of(entry.type);
    // Refusing here hands the places back to libtiff's own arrays rather than failing the file.
    if (values.width == 0 || entry.count != striles) return std::nullopt;
    // Example: two SHORT counts take 4 bytes, which fit a 4-byte field, so the window holds them
    // from index 0 and value never reads the file for them.
    if (std::uint64_t{striles} * values.width <= std::uint64_t(word)) {
      const std::uint8_t* field = directory.field(entry);
      for (std::uint32_t i = 0; i < striles; ++i)
        values.window.push_back(directory.number(field + i * values.width, values.width));
    } else {
      // Otherwise the entry's value is where the array starts in the file.
      values.at = entry.value;
    }
  }
  if (!offsets_found || !counts_found) return std::nullopt;
  table.count_ = striles;
  return table;
}

std::optional<TiffStrileTable::Place> TiffStrileTable::place(std::uint32_t strile) {
  // Byte counts are only looked up once the offset is found.
  const auto offset = strile < count_ ? value(offsets_, strile) : std::nullopt;
  const auto byte_count = offset ? value(byte_counts_, strile) : std::nullopt;
  if (!byte_count) return std::nullopt;
  return Place{*offset, *byte_count};
}

bool TiffStrileTable::offsets(std::uint32_t first, std::span<std::uint64_t> out) {
  // Written as a subtraction so that first plus the size cannot overflow.
  if (first >= count_ || out.size() > count_ - first) return false;
  // A window's values at a time.
  for (std::size_t i = 0; i < out.size();) {
    if (!value(offsets_, first + static_cast<std::uint32_t>(i))) return false;
    const std::size_t from = first + i - offsets_.window_first;
    // Copies up to the window's end. Example: a window of 4096 from strile 100 and 5000 wanted:
    // 4096 are copied, then value moves the window to 4196.
    const std::size_t n = std::min(out.size() - i, offsets_.window.size() - from);
    std::copy_n(offsets_.window.begin() + static_cast<std::ptrdiff_t>(from), n,
                out.begin() + static_cast<std::ptrdiff_t>(i));
    i += n;
  }
  return true;
}

Expected<std::optional<std::uint64_t>, std::string> TiffStrileTable::even_run(std::uint32_t first,
                                                                              std::uint32_t count,
                                                                              std::uint64_t step) {
  if (count == 0 || first >= count_ || count > count_ - first)
    return unexpected(std::string("no such TIFF strip or tile"));
  const auto start = value(offsets_, first);
  if (!start) return unexpected(std::string(kUnreadable));
  // A window's values at a time: a run of millions of one-byte strips is checked in a
  // fraction of the time its bytes take to read.
  for (std::uint32_t i = 0; i < count;) {
    if (!value(offsets_, first + i)) return unexpected(std::string(kUnreadable));
    const std::uint32_t from = first + i - offsets_.window_first;
    const std::uint32_t end =
        from + std::min<std::uint32_t>(count - i,
                                       static_cast<std::uint32_t>(offsets_.window.size()) - from);
    for (std::uint32_t k = from; k < end; ++k, ++i) {
      // Example: start 1000 and step 512 require strile first+i to sit at 1000+512i. A mismatch is
      // an empty answer, not an error.
      if (offsets_.window[k] != *start + std::uint64_t{i} * step)
        return std::optional<std::uint64_t>();
    }
  }
  return std::optional<std::uint64_t>(*start);
}

std::optional<std::uint64_t> TiffStrileTable::value(Values& values, std::uint32_t index) {
  if (index < values.window_first || index - values.window_first >= values.window.size()) {
    // The window starts at index and is clipped at count_, so it never reads past the array's last
    // value.
    const std::uint32_t count = std::min(kWindowValues, count_ - index);
    std::vector<std::uint8_t> bytes(std::size_t{count} * values.width);
    const std::uint64_t at = std::uint64_t{index} * values.width;
    // Checked by subtraction so that values.at + at cannot overflow; a read that ends past the
    // file fails in read_exactly.
    if (values.at > source_->size() || at > source_->size() - values.at ||
        !read_exactly(*source_, values.at + at, bytes)) {
      return std::nullopt;
    }
    // The window changes only after a full read, so a failure leaves the old window intact.
    values.window.resize(count);
    load_all(bytes, values.width, big_endian_, values.window);
    values.window_first = index;
  }
  return values.window[index - values.window_first];
}

}  // namespace varaza::imaging
