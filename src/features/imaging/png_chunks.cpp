#include "imaging/png_chunks.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "imaging/orientation.hpp"

namespace varaza::imaging {
namespace {

constexpr std::size_t kCrcBytes = 4;

std::uint32_t big_u32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// Four ASCII letters, as every chunk type is.
bool is_chunk_name(const char* type) {
  return std::all_of(type, type + 4,
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The critical chunks libpng reads: the header, the palette, the image data and the end.
bool is_read_critical(const char* type) {
  static constexpr const char* kRead[] = {"IHDR", "PLTE", "IDAT", "IEND"};
  return std::any_of(std::begin(kRead), std::end(kRead),
                     [type](const char* name) { return std::memcmp(type, name, 4) == 0; });
}

// The most data a chunk of a kind of fixed size can hold: its header's exact length, a
// palette's 256 colours, a transparency value for each of them.
struct ChunkBound {
  const char* type;
  std::uint32_t most;
  bool refused;  // when longer: the image cannot be read without it
};
constexpr ChunkBound kChunkBounds[] = {
    {"IHDR", 13, true}, {"PLTE", 3 * 256, true}, {"tRNS", 256, false}};

const ChunkBound* bound_of(const char* type) {
  const auto found = std::find_if(
      std::begin(kChunkBounds), std::end(kChunkBounds),
      [type](const ChunkBound& bound) { return std::memcmp(type, bound.type, 4) == 0; });
  return found == std::end(kChunkBounds) ? nullptr : found;
}

}  // namespace

Expected<void, std::string> PngChunks::read(std::uint8_t* out, std::size_t length) {
  while (length > 0) {
    if (header_left_ == 0 && data_left_ == 0) {
      if (auto next = next_chunk(); !next) return next;
    }
    if (header_left_ > 0) {
      const std::size_t given = std::min(length, header_left_);
      std::memcpy(out, header_ + sizeof header_ - header_left_, given);
      header_left_ -= given;
      out += given;
      length -= given;
      continue;
    }
    const auto given = static_cast<std::size_t>(std::min<std::uint64_t>(length, data_left_));
    if (auto read = read_from_file(out, given); !read) return read;
    data_left_ -= given;
    out += given;
    length -= given;
  }
  return {};
}

// Of the critical chunks (a capital first letter), those libpng reads are given, and of the
// ancillary ones transparency, which the pixels need; of the first EXIF block, its start is
// kept for the orientation. Any other critical chunk makes the image unreadable, so it is
// refused from its header, its data unread, as is a header or palette longer than its kind
// can be; a longer transparency chunk, which libpng would drop, is passed over. A type that
// is not four letters is given, for libpng to refuse.
Expected<void, std::string> PngChunks::next_chunk() {
  for (;;) {
    if (auto read = read_from_file(header_, sizeof header_); !read) return read;
    const std::uint32_t length = big_u32(header_);
    const char* type = reinterpret_cast<const char*>(header_ + 4);
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && is_chunk_name(type) && !is_read_critical(type)) {
      return unexpected("the PNG file has an unknown critical chunk \"" + std::string(type, 4) +
                        "\", which the decoder cannot read");
    }
    const ChunkBound* bound = bound_of(type);
    if (bound && length > bound->most && bound->refused) {
      return unexpected("the PNG file's \"" + std::string(type, 4) + "\" chunk declares " +
                        std::to_string(length) + " bytes, more than such a chunk holds");
    }
    if (std::memcmp(type, "eXIf", 4) == 0 && !exif_seen_) {
      if (auto kept = keep_exif(length); !kept) return kept;
    } else if (critical || (bound && length <= bound->most)) {
      header_left_ = sizeof header_;
      data_left_ = std::uint64_t{length} + kCrcBytes;
      return {};
    }
    input_.skip(std::uint64_t{length} + kCrcBytes);
  }
}

Expected<void, std::string> PngChunks::keep_exif(std::uint32_t length) {
  exif_seen_ = true;
  exif_.resize(std::min(length, kExifBytesKept));
  auto read = source_.read_at(input_.position(), exif_);
  if (!read) return unexpected(std::move(read).error());
  exif_.resize(*read);
  return {};
}

Expected<void, std::string> PngChunks::read_from_file(std::uint8_t* out, std::size_t length) {
  while (length > 0) {
    auto piece = input_.next(length);
    if (!piece) return unexpected(std::move(piece).error());
    if (piece->empty()) return unexpected(std::string("the PNG data is truncated"));
    std::memcpy(out, piece->data(), piece->size());
    out += piece->size();
    length -= piece->size();
  }
  return {};
}

}  // namespace varaza::imaging
