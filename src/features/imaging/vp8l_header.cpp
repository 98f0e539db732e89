#include "imaging/vp8l_header.hpp"

#include <array>
#include <string>
#include <vector>

namespace varaza::imaging {
namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kCodeLengthCodes = 19;
// The order in which the code-length code's own lengths are given.
constexpr std::array<int, kCodeLengthCodes> kCodeLengthOrder = {
    17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kLiteralCodes = 256;
constexpr int kLengthCodes = 24;
constexpr int kDistanceCodes = 40;
constexpr int kMaxCacheBits = 11;
constexpr std::uint32_t kGroupIndexes = 1 << 16;
// Below as many groups, and the image's pixels, libwebp builds the tables of every index up
// to the highest one named; past either, of the named ones only.
constexpr std::uint64_t kGroupsBuiltUpToTheHighest = 1000;
// libwebp's table entries (4 bytes each) for one group's five codes, by the colour cache's
// bits: the most the codes' lookup tables can take.
constexpr std::array<std::uint64_t, kMaxCacheBits + 1> kTableEntries = {
    2954, 2956, 2958, 2962, 2970, 2986, 3018, 3082, 3212, 3468, 3980, 5004};
constexpr std::uint64_t kTableEntryBytes = 4;
// A group's record beside its tables: five pointers, flags and a packed table of 64 entries.
constexpr std::uint64_t kGroupRecordBytes = 600;
// The ALPH chunk's compression method for a lossless stream.
constexpr std::uint32_t kLosslessAlpha = 1;
// The groups' work, in steps of about a table entry filled (2 to 6 ns each), measured with
// libwebp 1.2.4 on groups of a single symbol a code, named or not, and on groups of every
// symbol of an 11-bit colour cache's alphabet. Each symbol of a group's five alphabets takes
// at most about seven, its length read, counted and sorted; each symbol a colour cache adds
// to the green alphabet, about twenty (a group of such long codes took 150 microseconds
// where one of single symbols took 20); each entry of a built group's tables, one. cwebp
// names many groups only with small caches, and a photo's large cache with a few groups.
constexpr std::uint64_t kWorkPerSymbol = 7;
constexpr std::uint64_t kWorkPerCacheSymbol = 20;
// The work a picture may take: about ten milliseconds for any picture, and beyond it about
// what its pixels take to decode. cwebp at its most thorough (-m 6 -q 100) names up to 450
// groups on a 512 x 512 picture of many textures, 18 steps a pixel, within this; at 1024 x
// 1024 and more it names a few dozen.
constexpr std::uint64_t kFreeTableWork = 4 << 20;
constexpr std::uint64_t kTableWorkPerPixel = 8;

// The stream's bits, the lowest of each byte first. A read past the end gives zeros and is
// remembered, as libwebp's reader does.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t read(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      if (position_ >= bytes_.size() * 8) {
        past_end_ = true;
        return 0;
      }
      value |= std::uint32_t((bytes_[position_ / 8] >> (position_ % 8)) & 1) << i;
    }
    return value;
  }
  bool past_end() const { return past_end_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  bool past_end_ = false;
};

// A canonical Huffman code: the symbols of one length in order, a code read from its first
// bit on. libwebp takes only complete codes, or one symbol alone, which takes no bits.
class HuffmanCode {
 public:
  bool build(const std::vector<int>& lengths) {
    counts_.fill(0);
    symbols_.clear();
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] == length)
          symbols_.push_back(static_cast<int>(symbol)), ++counts_[length];
      }
    }
    if (symbols_.size() <= 1) return symbols_.size() == 1;
    std::int64_t open = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      open = open * 2 - counts_[length];
      if (open < 0) return false;
    }
    return open == 0;
  }

  int read(BitReader& bits) const {
    if (symbols_.size() == 1) return symbols_[0];
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      code |= static_cast<int>(bits.read(1));
      if (code - first < counts_[length]) return symbols_[index + code - first];
      index += counts_[length];
      first = (first + counts_[length]) << 1;
      code <<= 1;
    }
    return 0;  // a complete code never gets here
  }

 private:
  std::array<int, kMaxCodeLength + 1> counts_{};
  std::vector<int> symbols_;
};

bool read_code_lengths(BitReader& bits, const std::vector<int>& code_length_lengths,
                       std::vector<int>& lengths) {
  HuffmanCode code_lengths;
  if (!code_lengths.build(code_length_lengths)) return false;
  const int symbols = static_cast<int>(lengths.size());
  int most = symbols;
  if (bits.read(1)) {
    const int width = 2 + 2 * static_cast<int>(bits.read(3));
    most = 2 + static_cast<int>(bits.read(width));
    if (most > symbols) return false;
  }
  int previous = 8;
  for (int symbol = 0; symbol < symbols && most-- > 0;) {
    const int length = code_lengths.read(bits);
    if (length < 16) {
      lengths[symbol++] = length;
      if (length != 0) previous = length;
      continue;
    }
    // 16 repeats the previous non-zero length, 17 and 18 a zero, each a count of times.
    constexpr std::array<int, 3> kExtraBits = {2, 3, 7}, kLeast = {3, 3, 11};
    const int repeat = static_cast<int>(bits.read(kExtraBits[length - 16])) + kLeast[length - 16];
    if (symbol + repeat > symbols) return false;
    for (int i = 0; i < repeat; ++i) lengths[symbol++] = length == 16 ? previous : 0;
  }
  return true;
}

bool read_code(BitReader& bits, int alphabet, HuffmanCode& code) {
  std::vector<int> lengths(static_cast<std::size_t>(alphabet), 0);
  if (bits.read(1)) {  // one or two symbols, given as they are
    const int symbols = static_cast<int>(bits.read(1)) + 1;
    const int first = static_cast<int>(bits.read(bits.read(1) ? 8 : 1));
    if (first < alphabet) lengths[first] = 1;
    if (symbols == 2) {
      const int second = static_cast<int>(bits.read(8));
      if (second < alphabet) lengths[second] = 1;
    }
  } else {
    std::vector<int> code_length_lengths(kCodeLengthCodes, 0);
    const int given = static_cast<int>(bits.read(4)) + 4;
    for (int i = 0; i < given; ++i)
      code_length_lengths[kCodeLengthOrder[i]] = static_cast<int>(bits.read(3));
    if (!read_code_lengths(bits, code_length_lengths, lengths)) return false;
  }
  return !bits.past_end() && code.build(lengths);
}

// A length or distance of a backward reference: its prefix symbol, then extra bits.
std::uint64_t prefixed_value(int symbol, BitReader& bits) {
  if (symbol < 4) return static_cast<std::uint64_t>(symbol) + 1;
  const int extra = (symbol - 2) >> 1;
  const std::uint64_t offset = std::uint64_t(2 + (symbol & 1)) << extra;
  return offset + bits.read(extra) + 1;
}

std::uint32_t subsampled(std::uint32_t size, int bits) { return (size + (1u << bits) - 1) >> bits; }

// Reads through one of the header's images of `width` x `height` pixels, coded with one
// group of codes; with `groups`, marks the group each pixel names. A backward reference or
// a colour cache entry repeats a pixel already read, or gives zero.
bool read_image(BitReader& bits, std::uint32_t width, std::uint32_t height,
                std::vector<bool>* groups) {
  int cache_bits = 0;
  if (bits.read(1)) {
    cache_bits = static_cast<int>(bits.read(4));
    if (cache_bits < 1 || cache_bits > kMaxCacheBits) return false;
  }
  const int green_alphabet = kLiteralCodes + kLengthCodes + (cache_bits > 0 ? 1 << cache_bits : 0);
  std::array<HuffmanCode, 5> codes;  // green, red, blue, alpha, distance
  const std::array<int, 5> alphabets = {green_alphabet, kLiteralCodes, kLiteralCodes, kLiteralCodes,
                                        kDistanceCodes};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!read_code(bits, alphabets[i], codes[i])) return false;
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  for (std::uint64_t pixel = 0; pixel < pixels;) {
    const int green = codes[0].read(bits);
    if (green < kLiteralCodes) {
      const int red = codes[1].read(bits);
      codes[2].read(bits);
      codes[3].read(bits);
      if (groups) (*groups)[static_cast<std::size_t>(red << 8 | green)] = true;
      ++pixel;
    } else if (green < kLiteralCodes + kLengthCodes) {
      const std::uint64_t length = prefixed_value(green - kLiteralCodes, bits);
      prefixed_value(codes[4].read(bits), bits);
      if (length > pixels - pixel) return false;
      pixel += length;
    } else {
      if (groups) (*groups)[0] = true;
      ++pixel;
    }
    if (bits.past_end()) return false;
  }
  return true;
}

// The groups of the image stream at `bits`, from its transforms on, of a picture of
// `width` x `height` pixels.
std::optional<Vp8lGroups> read_groups(BitReader& bits, std::uint32_t width, std::uint32_t height) {
  for (unsigned seen = 0; bits.read(1);) {
    const unsigned type = bits.read(2);
    if (seen & (1u << type)) return std::nullopt;
    seen |= 1u << type;
    if (type == 0 || type == 1) {  // predictor, cross-colour: an image of blocks
      const int block_bits = static_cast<int>(bits.read(3)) + 2;
      if (!read_image(bits, subsampled(width, block_bits), subsampled(height, block_bits), nullptr))
        return std::nullopt;
    } else if (type == 3) {  // colour indexing: a palette, then pixels packed in bytes
      const std::uint32_t colours = bits.read(8) + 1;
      if (!read_image(bits, colours, 1, nullptr)) return std::nullopt;
      width = subsampled(width, colours > 16 ? 0 : colours > 4 ? 1 : colours > 2 ? 2 : 3);
    }
  }
  Vp8lGroups groups;
  if (bits.read(1)) {
    groups.cache_bits = static_cast<int>(bits.read(4));
    if (groups.cache_bits < 1 || groups.cache_bits > kMaxCacheBits) return std::nullopt;
  }
  if (bits.read(1)) {
    const int block_bits = static_cast<int>(bits.read(3)) + 2;
    std::vector<bool> named(kGroupIndexes, false);
    if (!read_image(bits, subsampled(width, block_bits), subsampled(height, block_bits), &named))
      return std::nullopt;
    groups.named = 0;
    for (std::uint32_t group = 0; group < kGroupIndexes; ++group) {
      if (named[group]) ++groups.named, groups.in_stream = group + 1;
    }
  }
  if (bits.past_end()) return std::nullopt;
  const bool only_named = groups.in_stream > kGroupsBuiltUpToTheHighest ||
                          groups.in_stream > std::uint64_t{width} * height;
  groups.built = only_named ? groups.named : groups.in_stream;
  return groups;
}

}  // namespace

std::uint64_t Vp8lGroups::table_bytes() const {
  return built * (kTableEntries[static_cast<std::size_t>(cache_bits)] * kTableEntryBytes +
                  kGroupRecordBytes);
}

std::uint64_t Vp8lGroups::work() const {
  const std::uint64_t symbols = 4 * kLiteralCodes + kLengthCodes + kDistanceCodes;
  const std::uint64_t cache_symbols = cache_bits > 0 ? 1u << cache_bits : 0;
  return in_stream * (symbols * kWorkPerSymbol + cache_symbols * kWorkPerCacheSymbol) +
         built * kTableEntries[static_cast<std::size_t>(cache_bits)];
}

std::optional<Vp8lGroups> vp8l_frame_groups(std::span<const std::uint8_t> stream) {
  BitReader bits(stream);
  if (bits.read(8) != 0x2F) return std::nullopt;
  const std::uint32_t width = bits.read(14) + 1;
  const std::uint32_t height = bits.read(14) + 1;
  bits.read(1);                                // alpha is used
  if (bits.read(3) != 0) return std::nullopt;  // version
  return read_groups(bits, width, height);
}

std::optional<Vp8lGroups> vp8l_alpha_groups(std::span<const std::uint8_t> alpha,
                                            std::uint32_t width, std::uint32_t height) {
  BitReader bits(alpha);
  if (bits.read(2) != kLosslessAlpha) return kNoGroups;
  bits.read(6);  // filter and preprocessing, reserved bits
  return read_groups(bits, width, height);
}

std::optional<std::string> groups_past_their_pixels(const Vp8lGroups& groups,
                                                    std::uint64_t pixels) {
  if (groups.work() <= kFreeTableWork + kTableWorkPerPixel * pixels) return std::nullopt;
  return "the WebP image's lossless stream names " + std::to_string(groups.in_stream) +
         " Huffman groups, more than its " + std::to_string(pixels) + " pixels can use";
}

}  // namespace varaza::imaging
