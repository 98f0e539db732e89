#pragma once
// An answer's content coding undone as its bytes arrive, with a word on whether the coded
// stream reached the end its format marks: a stream cut short decodes well as far as it goes,
// so only that end tells a whole body from a part of one.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/body_budget.hpp"

namespace varaza::http {

// Takes the next decoded bytes; false refuses them, which stops the decoding.
using DecodedSink = std::function<bool(std::string_view)>;

// What the decoders of one body allocate, taken from `budget` when there is one; `refused` is
// set once it could not give the room.
struct DecoderRoom {
  BodyBudget* budget = nullptr;
  bool refused = false;
};

// One coding's decoder.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // False when the bytes are not of the coding, follow its end, or `sink` refused.
  virtual bool feed(std::string_view coded, const DecodedSink& sink) = 0;
  // Whether the coded stream has reached its end, checked as its format checks it.
  virtual bool ended() const = 0;
};

// The codings of one Content-Encoding value, undone in turn: the last one named first.
class ContentDecoding {
 public:
  // The decoding of `content_encoding` ("gzip", "br", "gzip, zstd"; "identity" and an empty
  // value code nothing), or none when a coding cannot be undone. Known codings: gzip (x-gzip),
  // deflate (the zlib format), br and zstd; at most four of them.
  static std::optional<ContentDecoding> of(std::string_view content_encoding, DecoderRoom& room);

  bool codes() const { return !decoders_.empty(); }
  bool feed(std::string_view coded, const DecodedSink& sink);
  bool ended() const;

 private:
  bool feed_from(std::size_t decoder, std::string_view bytes, const DecodedSink& sink);
  std::vector<std::unique_ptr<Decoder>> decoders_;
};

}  // namespace varaza::http
