#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "imaging/decoders.hpp"

namespace varaza::imaging {
namespace {

std::string status_text(VP8StatusCode status) {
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

// The orientation held in the file's EXIF chunk, if it has one.
Orientation webp_orientation(std::span<const std::uint8_t> bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&data),
                                                                        WebPDemuxDelete);
  if (!demuxer) return Orientation::upright;
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) return Orientation::upright;
  const Orientation orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size});
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

Expected<DecodedImage, std::string> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return unexpected(std::string("the WebP decoder cannot be created"));
  if (VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
      status != VP8_STATUS_OK) {
    return unexpected(status_text(status));
  }
  const auto width = static_cast<std::uint32_t>(config.input.width);
  const auto height = static_cast<std::uint32_t>(config.input.height);
  if (auto fits = check_decoded_size(width, height, config.input.has_alpha ? 4 : 3); !fits) {
    return unexpected(std::move(fits).error());
  }
  DecodedImage decoded{RgbaImage::blank(width, height), webp_orientation(bytes)};
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = decoded.image.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(decoded.image.row_bytes());
  config.output.u.RGBA.size = decoded.image.pixels.size();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return unexpected(status_text(status));
  return decoded;
}

}  // namespace varaza::imaging
