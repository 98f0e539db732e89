/*
 * Undoes an answer's Content-Encoding. The header's list becomes a chain of gzip, deflate, brotli
 * and zstd decoders, each feeding the next, with the last one's output going to the caller's sink.
 * Every decoder allocates through the same DecoderRoom, so its working memory is charged to the
 * call's body budget, and a budget refusal is marked on the room. A feed returns false to end the
 * transfer on corrupt data, on a sink's refusal, or on bytes after a stream's end where none may
 * follow.
 */
#include "http_client/content_coding.hpp"

#include <brotli/decode.h>
#include <zlib.h>
// For a decoder whose memory comes from the call's budget; the shared library exports it.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace varaza::http {
namespace {

// A header naming more real codings than this is refused as a whole.
constexpr std::size_t kMaxCodings = 4;
// Each feed decodes into a stack buffer of this size and hands each filled piece on, so a decoder
// never holds its whole output at once.
constexpr std::size_t kOutputPiece = 16 << 10;
// An HTTP zstd stream may need no longer window than 8 MiB; a longer one is refused rather than
// let each answer claim 2 GiB.
constexpr int kZstdMaxWindowLog = 23;

// Each block starts with its size, so that freeing it gives its room back.
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

// Charges the budget for the size plus a head the width of the strictest alignment, so the
// returned address stays aligned. A budget refusal sets `refused`, so the caller can tell it from
// corrupt data. A failed malloc gives the charge back.
void* allocate(DecoderRoom& room, std::size_t size) {
  // Guards the addition below against overflow.
  if (size > SIZE_MAX - kBlockHead) return nullptr;
  const std::size_t whole = size + kBlockHead;
  if (room.budget && !room.budget->take(whole)) {
    room.refused = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(whole));
  if (!block) {
    if (room.budget) room.budget->give_back(whole);
    return nullptr;
  }
  std::memcpy(block, &whole, sizeof whole);
  return block + kBlockHead;
}

// A null address does nothing.
void release(DecoderRoom& room, void* address) {
  if (!address) return;
  // Reads back the size stored by allocate, so exactly the charged amount returns to the budget.
  unsigned char* block = static_cast<unsigned char*>(address) - kBlockHead;
  std::size_t whole = 0;
  std::memcpy(&whole, block, sizeof whole);
  if (room.budget) room.budget->give_back(whole);
  std::free(block);
}

DecoderRoom& room_of(void* opaque) { return *static_cast<DecoderRoom*>(opaque); }

class ZlibDecoder final : public Decoder {
 public:
  // gzip: its members one after another, each ending in a CRC-32 and length checked by zlib;
  // deflate: one zlib stream, ending in its Adler-32.
  ZlibDecoder(DecoderRoom& room, bool gzip) : gzip_(gzip) {
    // The product is computed in std::size_t rather than in uInt.
    stream_.zalloc = [](void* opaque, uInt items, uInt size) {
      return allocate(room_of(opaque), std::size_t{items} * size);
    };
    stream_.zfree = [](void* opaque, void* address) { release(room_of(opaque), address); };
    stream_.opaque = &room;
    // MAX_WBITS+16 makes zlib accept only a gzip wrapper, and plain MAX_WBITS only a zlib wrapper;
    // if init fails, ready_ stays false and every feed fails.
    ready_ = inflateInit2(&stream_, gzip ? MAX_WBITS + 16 : MAX_WBITS) == Z_OK;
  }
  ~ZlibDecoder() override {
    if (ready_) inflateEnd(&stream_);
  }

  bool feed(std::string_view coded, const DecodedSink& sink) override {
    if (!ready_) return false;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
    stream_.avail_in = static_cast<uInt>(coded.size());
    std::array<char, kOutputPiece> out;
    while (stream_.avail_in > 0) {
      // Input after a gzip member's end starts the next member, so the stream is reset; deflate
      // allows one stream only, so any bytes after its end fail.
      if (ended_) {
        if (!gzip_ || inflateReset(&stream_) != Z_OK) return false;
        ended_ = false;
      }
      stream_.next_out = reinterpret_cast<Bytef*>(out.data());
      stream_.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return false;
      const std::size_t produced = out.size() - stream_.avail_out;
      if (produced > 0 && !sink({out.data(), produced})) return false;
      ended_ = status == Z_STREAM_END;
      // Without this check, input that yields neither output nor an end would loop forever.
      if (!ended_ && produced == 0 && stream_.avail_in > 0) return false;  // no progress
    }
    return true;
  }
  bool ended() const override { return ended_; }

 private:
  z_stream stream_{};
  bool gzip_;
  bool ready_ = false;
  bool ended_ = false;
};

class BrotliDecoder final : public Decoder {
 public:
  explicit BrotliDecoder(DecoderRoom& room)
      : state_(BrotliDecoderCreateInstance(
            [](void* opaque, std::size_t size) { return allocate(room_of(opaque), size); },
            [](void* opaque, void* address) { release(room_of(opaque), address); }, &room)) {}
  ~BrotliDecoder() override {
    if (state_) BrotliDecoderDestroyInstance(state_);
  }

  bool feed(std::string_view coded, const DecodedSink& sink) override {
    // Brotli has a single stream, so input after its end is refused.
    if (!state_ || (ended_ && !coded.empty())) return false;
    std::size_t available_in = coded.size();
    auto* next_in = reinterpret_cast<const std::uint8_t*>(coded.data());
    std::array<char, kOutputPiece> out;
    for (;;) {
      std::size_t available_out = out.size();
      auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
      const BrotliDecoderResult result = BrotliDecoderDecompressStream(
          state_, &available_in, &next_in, &available_out, &next_out, nullptr);
      const std::size_t produced = out.size() - available_out;
      if (produced > 0 && !sink({out.data(), produced})) return false;
      switch (result) {
        // The output piece was filled; the loop runs again to drain the rest.
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return true;
        // Success with input still left means trailing bytes after the stream, which fails.
        case BROTLI_DECODER_RESULT_SUCCESS: ended_ = true; return available_in == 0;
        default: return false;
      }
    }
  }
  bool ended() const override { return ended_; }

 private:
  BrotliDecoderState* state_;
  bool ended_ = false;
};

class ZstdDecoder final : public Decoder {
 public:
  // Its frames one after another, each ending where its header said.
  explicit ZstdDecoder(DecoderRoom& room)
      : context_(ZSTD_createDCtx_advanced(
            {[](void* opaque, std::size_t size) { return allocate(room_of(opaque), size); },
             [](void* opaque, void* address) { release(room_of(opaque), address); }, &room})) {
    // If the window limit cannot be set, the context is dropped and every feed fails.
    if (context_ &&
        ZSTD_isError(ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, kZstdMaxWindowLog))) {
      ZSTD_freeDCtx(context_);
      context_ = nullptr;
    }
  }
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

  bool feed(std::string_view coded, const DecodedSink& sink) override {
    if (!context_) return false;
    ZSTD_inBuffer in{coded.data(), coded.size(), 0};
    std::array<char, kOutputPiece> out;
    // Keeps going while input remains or the last piece came back full, since a full piece may
    // leave decoded bytes waiting inside the context.
    for (bool full = false; in.pos < in.size || full;) {
      ZSTD_outBuffer piece{out.data(), out.size(), 0};
      const std::size_t left = ZSTD_decompressStream(context_, &piece, &in);
      if (ZSTD_isError(left)) return false;
      if (piece.pos > 0 && !sink({out.data(), piece.pos})) return false;
      full = piece.pos == piece.size;
      // Zero means a frame has ended and been fully flushed; a following frame sets this back to
      // false until it ends too.
      ended_ = left == 0;
    }
    return true;
  }
  bool ended() const override { return ended_; }

 private:
  ZSTD_DCtx* context_;
  bool ended_ = false;
};

// Trims only spaces and tabs, the blanks allowed around list items.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // Lowers the name so "GZIP" matches "gzip".
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::unique_ptr<Decoder> decoder_named(const std::string& coding, DecoderRoom& room) {
  // "x-gzip" is accepted as another name for gzip.
  if (coding == "gzip" || coding == "x-gzip") return std::make_unique<ZlibDecoder>(room, true);
  if (coding == "deflate") return std::make_unique<ZlibDecoder>(room, false);
  if (coding == "br") return std::make_unique<BrotliDecoder>(room);
  if (coding == "zstd") return std::make_unique<ZstdDecoder>(room);
  return nullptr;
}

}  // namespace

std::optional<ContentDecoding> ContentDecoding::of(std::string_view content_encoding,
                                                   DecoderRoom& room) {
  ContentDecoding decoding;
  while (!content_encoding.empty()) {
    // Splits at each comma: "gzip, br" yields "gzip" and then "br". Because each decoder is
    // inserted at the front, the chain becomes [br, gzip].
    const std::size_t comma = std::min(content_encoding.find(','), content_encoding.size());
    const std::string coding = lower(trimmed(content_encoding.substr(0, comma)));
    content_encoding.remove_prefix(std::min(comma + 1, content_encoding.size()));
    // Empty items and "identity" add no decoder, so "identity" alone gives a chain with no
    // decoders.
    if (coding.empty() || coding == "identity") continue;
    // An unknown name, or a fifth real coding, makes the whole header undecodable.
    auto decoder = decoding.decoders_.size() < kMaxCodings ? decoder_named(coding, room) : nullptr;
    if (!decoder) return std::nullopt;
    // The coding applied last is undone first.
    decoding.decoders_.insert(decoding.decoders_.begin(), std::move(decoder));
  }
  return decoding;
}

bool ContentDecoding::feed(std::string_view coded, const DecodedSink& sink) {
  return feed_from(0, coded, sink);
}

bool ContentDecoding::feed_from(std::size_t decoder, std::string_view bytes,
                                const DecodedSink& sink) {
  // Recursion along the chain: each decoder's sink feeds the next one, and the index past the end
  // reaches the caller's sink. A false anywhere travels back up.
  if (decoder == decoders_.size()) return sink(bytes);
  return decoders_[decoder]->feed(
      bytes, [&](std::string_view decoded) { return feed_from(decoder + 1, decoded, sink); });
}

bool ContentDecoding::ended() const {
  // With no decoders this is true.
  return std::all_of(decoders_.begin(), decoders_.end(),
                     [](const auto& decoder) { return decoder->ended(); });
}

}  // namespace varaza::http
