#include "imaging/webp_chunks.hpp"

#include <algorithm>
#include <cstring>

namespace varaza::imaging {
namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kRiffHeader = 12;  // "RIFF", its size, "WEBP"
constexpr std::size_t kVp8xChunk = kChunkHeader + 10;
constexpr std::uint32_t kAnimationFlag = 0x02;  // of the VP8X chunk's flags
// libwebp's largest chunk, and RIFF, size.
constexpr std::uint64_t kMostChunkPayload = 0xFFFF'FFFFu - kChunkHeader - 1;
// Of the frame's chunk, what libwebp reads for the features: the chunk's header and the
// frame's (10 bytes for VP8, 5 for VP8L).
constexpr std::uint64_t kFrameHeadBytes = kChunkHeader + 24;
// Of a bare stream, as much: libwebp checks a lossy one's first partition, at most 512 KiB,
// against the bytes it is given.
constexpr std::uint64_t kBareStreamHeadBytes = 1 << 20;

std::uint32_t little_u32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

bool is_tag(const std::uint8_t* header, const char* tag) {
  return std::memcmp(header, tag, 4) == 0;
}

// A chunk's data takes an even number of bytes in the file.
std::uint64_t padded(std::uint64_t length) { return length + (length & 1); }

// Fills `out` from `reader`; false where the source ends first.
Expected<bool, std::string> read_exactly(SequentialReader& reader, std::uint8_t* out,
                                         std::size_t length) {
  while (length > 0) {
    auto piece = reader.next(length);
    if (!piece) return unexpected(std::move(piece).error());
    if (piece->empty()) return false;
    std::memcpy(out, piece->data(), piece->size());
    out += piece->size();
    length -= piece->size();
  }
  return true;
}

std::string invalid() { return webp_status_text(VP8_STATUS_BITSTREAM_ERROR); }
std::string truncated() { return webp_status_text(VP8_STATUS_NOT_ENOUGH_DATA); }

// The RIFF header's size made that of the bytes handed over, so that libwebp's checks of
// the chunks against it hold for the shortened file.
void mend_riff_size(WebpChunks& chunks) {
  const auto size = static_cast<std::uint32_t>(chunks.input_size() - kChunkHeader);
  for (int i = 0; i < 4; ++i) chunks.head[4 + i] = std::uint8_t(size >> (8 * i));
}

// Walks the chunks after an extended file's VP8X chunk, up to `end`, the RIFF's.
Expected<void, std::string> walk_extended(SequentialReader& reader, std::uint64_t end,
                                          WebpChunks& chunks) {
  std::uint8_t header[kChunkHeader];
  for (std::uint64_t at = reader.position(); at + kChunkHeader <= end;) {
    auto read = read_exactly(reader, header, kChunkHeader);
    if (!read) return unexpected(std::move(read).error());
    if (!*read) return unexpected(truncated());
    const std::uint64_t length = little_u32(header + 4);
    const std::uint64_t next = at + kChunkHeader + padded(length);
    if (!chunks.frame) {
      if (is_tag(header, "VP8 ") || is_tag(header, "VP8L")) {
        if (at + kChunkHeader + length > end) return unexpected(invalid());
        chunks.frame = FileSpan{at, kChunkHeader + length};
      } else {
        if (next > end) return unexpected(invalid());
        if (is_tag(header, "ALPH")) chunks.alpha = FileSpan{at, kChunkHeader + length};
      }
    }
    if (is_tag(header, "EXIF") && !chunks.exif) chunks.exif = FileSpan{at + kChunkHeader, length};
    if (chunks.frame && chunks.exif) break;
    reader.skip(next - reader.position());
    at = next;
  }
  return {};
}

// Appends `length` bytes of `source` from `offset`, then zeros up to `reserved` bytes.
Expected<void, std::string> append(const ByteSource& source, std::uint64_t offset,
                                   std::uint64_t length, std::uint64_t reserved,
                                   std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + reserved);
  auto read = source.read_at(offset, {out.data() + at, static_cast<std::size_t>(length)});
  if (!read) return unexpected(std::move(read).error());
  if (*read < length) return unexpected(truncated());
  return {};
}

}  // namespace

std::uint64_t WebpChunks::input_size() const {
  std::uint64_t size = head.size();
  if (alpha) size += padded(alpha->length);
  if (frame) size += padded(frame->length);
  return size;
}

std::uint64_t WebpChunks::frame_data_in_input() const {
  return head.size() + (alpha ? padded(alpha->length) : 0) + (head.empty() ? 0 : kChunkHeader);
}

std::uint64_t WebpChunks::alpha_data_in_input() const { return head.size() + kChunkHeader; }

std::uint64_t WebpChunks::alpha_data_length() const {
  return alpha ? alpha->length - kChunkHeader : 0;
}

Expected<WebpChunks, std::string> find_webp_chunks(const ByteSource& source) {
  WebpChunks chunks;
  std::uint8_t riff[kRiffHeader];
  auto read = source.read_at(0, riff);
  if (!read) return unexpected(std::move(read).error());
  if (*read < kRiffHeader || !is_tag(riff, "RIFF")) {
    if (source.size() > kMostChunkPayload) return unexpected(invalid());
    chunks.frame = FileSpan{0, source.size()};
    return chunks;
  }
  const std::uint32_t riff_size = little_u32(riff + 4);
  if (!is_tag(riff + 8, "WEBP") || riff_size < 4 + kChunkHeader || riff_size > kMostChunkPayload)
    return unexpected(invalid());
  const std::uint64_t end = std::uint64_t{riff_size} + kChunkHeader;
  if (end > source.size()) return unexpected(truncated());
  SequentialReader reader(source);
  reader.skip(kRiffHeader);
  std::uint8_t first[kVp8xChunk];
  auto header = read_exactly(reader, first, kChunkHeader);
  if (!header) return unexpected(std::move(header).error());
  if (!*header) return unexpected(truncated());
  chunks.head.assign(riff, riff + kRiffHeader);
  const std::uint64_t length = little_u32(first + 4);
  if (!is_tag(first, "VP8X")) {
    // libwebp judges the chunk's type: a simple file's one chunk is its frame.
    if (kRiffHeader + kChunkHeader + length > end) return unexpected(invalid());
    chunks.frame = FileSpan{kRiffHeader, kChunkHeader + length};
    mend_riff_size(chunks);
    return chunks;
  }
  if (length != kVp8xChunk - kChunkHeader || kRiffHeader + kVp8xChunk > end)
    return unexpected(invalid());
  header = read_exactly(reader, first + kChunkHeader, kVp8xChunk - kChunkHeader);
  if (!header) return unexpected(std::move(header).error());
  if (!*header) return unexpected(truncated());
  chunks.head.insert(chunks.head.end(), first, first + kVp8xChunk);
  // An animation is told by the VP8X chunk alone: its frames are never read.
  if ((little_u32(first + kChunkHeader) & kAnimationFlag) == 0) {
    if (auto walked = walk_extended(reader, end, chunks); !walked) {
      return unexpected(std::move(walked).error());
    }
  }
  mend_riff_size(chunks);
  return chunks;
}

Expected<std::vector<std::uint8_t>, std::string> decoder_input(const ByteSource& source,
                                                               const WebpChunks& chunks) {
  std::vector<std::uint8_t> input;
  input.reserve(static_cast<std::size_t>(chunks.input_size()));
  input = chunks.head;
  for (const auto& chunk : {chunks.alpha, chunks.frame}) {
    if (!chunk) continue;
    if (auto appended = append(source, chunk->offset, chunk->length, padded(chunk->length), input);
        !appended) {
      return unexpected(std::move(appended).error());
    }
  }
  return input;
}

Expected<std::vector<std::uint8_t>, std::string> features_input(const ByteSource& source,
                                                                const WebpChunks& chunks) {
  std::vector<std::uint8_t> input = chunks.head;
  if (!chunks.frame) return input;
  const std::uint64_t kept =
      std::min(chunks.frame->length, chunks.head.empty() ? kBareStreamHeadBytes : kFrameHeadBytes);
  if (auto appended = append(source, chunks.frame->offset, kept, kept, input); !appended) {
    return unexpected(std::move(appended).error());
  }
  return input;
}

std::string webp_status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory while decoding the WebP image";
    case VP8_STATUS_INVALID_PARAM: return "invalid WebP decoding parameters";
    case VP8_STATUS_BITSTREAM_ERROR: return "invalid WebP data (bitstream error)";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature (for example animation)";
    case VP8_STATUS_SUSPENDED: return "WebP decoding was suspended";
    case VP8_STATUS_USER_ABORT: return "WebP decoding was aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the WebP data is truncated";
    default: return "the WebP image cannot be decoded";
  }
}

}  // namespace varaza::imaging
