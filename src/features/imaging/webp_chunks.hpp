#pragma once
// A WebP file as libwebp is handed it: the RIFF header, the VP8X chunk, the ALPH chunk and
// the frame's chunk (VP8 or VP8L), in one buffer. The other chunks (an ICC profile, EXIF,
// XMP, unknown ones) are passed over by their headers, unread: libwebp fed the file itself
// would need them in its buffer to step over them, so that a chunk of gigabytes before the
// frame, a few kilobytes on disk as a sparse file, would be read and held whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <webp/decode.h>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"

namespace varaza::imaging {

// A run of a file's bytes.
struct FileSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct WebpChunks {
  // The RIFF header, its size mended to the bytes handed over, then the VP8X chunk if the
  // file has one; empty for a bare VP8 or VP8L stream, which libwebp reads as well.
  std::vector<std::uint8_t> head;
  // The last ALPH chunk before the frame, its header included, as libwebp takes it.
  std::optional<FileSpan> alpha;
  // The frame's chunk, its header included (the whole file for a bare stream); none in an
  // animation or a file that ends first.
  std::optional<FileSpan> frame;
  // The data of the first EXIF chunk of an extended file.
  std::optional<FileSpan> exif;

  // The size of decoder_input's bytes.
  std::uint64_t input_size() const;
  // Where in them the frame's data begins, after its chunk's header.
  std::uint64_t frame_data_in_input() const;
  // Where in them the ALPH chunk's data begins, after its header, and how long it is.
  std::uint64_t alpha_data_in_input() const;
  std::uint64_t alpha_data_length() const;
};

// The chunks of the RIFF file `source` holds, walked by their headers. Refuses with
// libwebp's own texts what it would refuse of the container: a RIFF size past the file's end
// ("truncated"), a chunk past the RIFF's end ("bitstream error"). The error is that text or
// the I/O error's.
Expected<WebpChunks, std::string> find_webp_chunks(const ByteSource& source);

// What libwebp is handed to decode the image: the head, the ALPH chunk and the frame's
// chunk, each padded to an even length. The error is the I/O error's text, or says that the
// file ends first.
Expected<std::vector<std::uint8_t>, std::string> decoder_input(const ByteSource& source,
                                                               const WebpChunks& chunks);
// The start of decoder_input that libwebp needs to tell the image's features: the ALPH
// chunk left out (its presence is told by `chunks`), of the frame only its header.
Expected<std::vector<std::uint8_t>, std::string> features_input(const ByteSource& source,
                                                                const WebpChunks& chunks);

// libwebp's status as the text to show.
std::string webp_status_text(VP8StatusCode status);

}  // namespace varaza::imaging
