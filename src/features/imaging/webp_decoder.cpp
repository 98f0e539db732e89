#include "imaging/row_reader.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kReadPiece = std::size_t{1} << 16;

std::uint32_t little_u32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

// The orientation held in the EXIF chunk of an extended file (one with a VP8X chunk),
// found by walking the chunk headers, so that no chunk but that one is read.
Orientation webp_orientation(const ByteSource& source) {
  std::uint8_t header[kChunkHeader];
  const auto read_header = [&](std::uint64_t at) {
    auto read = source.read_at(at, header);
    return read && *read == kChunkHeader;
  };
  if (!read_header(12) || std::memcmp(header, "VP8X", 4) != 0) return Orientation::upright;
  std::uint8_t riff[kChunkHeader];
  if (auto read = source.read_at(0, riff); !read || *read != kChunkHeader)
    return Orientation::upright;
  const std::uint64_t end =
      std::min<std::uint64_t>(source.size(), std::uint64_t{little_u32(riff + 4)} + kChunkHeader);
  for (std::uint64_t at = 12; at + kChunkHeader <= end && read_header(at);) {
    const std::uint32_t length = little_u32(header + 4);
    if (std::memcmp(header, "EXIF", 4) == 0) {
      std::vector<std::uint8_t> exif(std::min(length, kExifBytesKept));
      auto read = source.read_at(at + kChunkHeader, exif);
      if (!read) return Orientation::upright;
      exif.resize(*read);
      return exif_orientation(exif);
    }
    at += kChunkHeader + length + (length & 1);  // chunks are padded to an even length
  }
  return Orientation::upright;
}

// libwebp decodes a whole image at once, so the image is held in the file's own channels
// (RGB, or RGBA with alpha: what the decoded-size limit counts) and widened to RGBA as
// rows are asked for. A file is fed to the decoder a piece at a time and only until the
// image is complete, so trailing chunks are never read.
class WebpReader final : public RowReader {
 public:
  // WebPBitstreamFeatures::format of a lossless file.
  static constexpr int kLosslessFormat = 2;

  explicit WebpReader(const ByteSource& source) : source_(source) {}

  Expected<void, std::string> open() {
    if (!WebPInitDecoderConfig(&config_))
      return unexpected(std::string("the WebP decoder cannot be created"));
    if (auto features = read_features(source_, config_.input, head_); !features) return features;
    width_ = static_cast<std::uint32_t>(config_.input.width);
    height_ = static_cast<std::uint32_t>(config_.input.height);
    channels_ = config_.input.has_alpha ? 4 : 3;
    if (auto fits = check_decoded_size(width_, height_, channels_); !fits) {
      return unexpected(std::move(fits).error());
    }
    orientation_ = webp_orientation(source_);
    return {};
  }

  Size size() const override { return {width_, height_}; }
  Orientation orientation() const override { return orientation_; }

  // A lossless image is decoded whole into libwebp's own 32-bit pixels, and a lossy one's
  // alpha into a whole plane, both at the stored size, whatever the scaling.
  std::uint64_t extra_buffer_bytes() const override {
    const std::uint64_t stored = std::uint64_t(config_.input.width) * config_.input.height;
    if (config_.input.format == kLosslessFormat) return stored * 4;
    return config_.input.has_alpha ? stored : 0;
  }

  // libwebp's own scaling while decoding, by the largest of 1/8, 1/4 and 1/2 that still
  // covers kReductionMargin times `fitted`, as for JPEG.
  void prepare_fit(Size fitted) override {
    for (const std::uint32_t denominator : {8u, 4u, 2u}) {
      const Size scaled{(width_ + denominator - 1) / denominator,
                        (height_ + denominator - 1) / denominator};
      if (scaled.width >= kReductionMargin * fitted.width &&
          scaled.height >= kReductionMargin * fitted.height) {
        config_.options.use_scaling = 1;
        config_.options.scaled_width = static_cast<int>(scaled.width);
        config_.options.scaled_height = static_cast<int>(scaled.height);
        width_ = scaled.width;
        height_ = scaled.height;
        return;
      }
    }
  }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    if (pixels_.empty()) {
      if (auto decoded = decode(); !decoded) return decoded;
    }
    const std::size_t pixels = std::size_t{count} * width_;
    const std::uint8_t* in = pixels_.data() + std::size_t{next_row_} * width_ * channels_;
    if (channels_ == 4) {
      std::memcpy(rows, in, pixels * 4);
    } else {
      for (std::size_t i = 0; i < pixels; ++i, in += 3, rows += 4) {
        rows[0] = in[0], rows[1] = in[1], rows[2] = in[2], rows[3] = 255;
      }
    }
    next_row_ += count;
    return {};
  }

 private:
  Expected<void, std::string> decode() {
    pixels_.resize(std::size_t{width_} * height_ * channels_);
    config_.output.colorspace = channels_ == 4 ? MODE_RGBA : MODE_RGB;
    config_.output.is_external_memory = 1;
    config_.output.u.RGBA.rgba = pixels_.data();
    config_.output.u.RGBA.stride = static_cast<int>(std::size_t{width_} * channels_);
    config_.output.u.RGBA.size = pixels_.size();
    VP8StatusCode status;
    if (const auto memory = source_.memory()) {
      status = WebPDecode(memory->data(), memory->size(), &config_);
    } else {
      status = decode_incrementally(source_, head_, config_);
    }
    WebPFreeDecBuffer(&config_.output);
    if (status != VP8_STATUS_OK) return unexpected(status_text(status));
    return {};
  }

  // The header's features, reading the file's beginning until they are known.
  static Expected<void, std::string> read_features(const ByteSource& source,
                                                   WebPBitstreamFeatures& features,
                                                   std::vector<std::uint8_t>& head) {
    if (const auto memory = source.memory()) {
      const VP8StatusCode status = WebPGetFeatures(memory->data(), memory->size(), &features);
      if (status != VP8_STATUS_OK) return unexpected(status_text(status));
      return {};
    }
    for (;;) {
      const std::size_t had = head.size();
      head.resize(had + kReadPiece);
      auto read = source.read_at(had, {head.data() + had, kReadPiece});
      if (!read) return unexpected(std::move(read).error());
      head.resize(had + *read);
      const VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
      // An extended header gives the size before the image data is reached: a refused
      // image is refused without reading on.
      if (status == VP8_STATUS_NOT_ENOUGH_DATA && *read > 0 && features.width > 0 &&
          features.height > 0) {
        if (auto fits = check_decoded_size(static_cast<std::uint32_t>(features.width),
                                           static_cast<std::uint32_t>(features.height),
                                           features.has_alpha ? 4 : 3);
            !fits) {
          return unexpected(std::move(fits).error());
        }
      }
      if (status == VP8_STATUS_NOT_ENOUGH_DATA && *read > 0) continue;
      if (status != VP8_STATUS_OK) return unexpected(status_text(status));
      return {};
    }
  }

  static VP8StatusCode decode_incrementally(const ByteSource& source,
                                            const std::vector<std::uint8_t>& head,
                                            WebPDecoderConfig& config) {
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(
        WebPIDecode(nullptr, 0, &config), WebPIDelete);
    if (!decoder) return VP8_STATUS_OUT_OF_MEMORY;
    VP8StatusCode status = WebPIAppend(decoder.get(), head.data(), head.size());
    std::vector<std::uint8_t> piece(kReadPiece);
    for (std::uint64_t at = head.size(); status == VP8_STATUS_SUSPENDED;) {
      auto read = source.read_at(at, piece);
      if (!read || *read == 0) return VP8_STATUS_NOT_ENOUGH_DATA;
      status = WebPIAppend(decoder.get(), piece.data(), *read);
      at += *read;
    }
    return status;
  }

  const ByteSource& source_;
  WebPDecoderConfig config_;
  std::vector<std::uint8_t> head_;  // the file's beginning, read for the features
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t channels_ = 4;
  Orientation orientation_ = Orientation::upright;
  std::vector<std::uint8_t> pixels_;
  std::uint32_t next_row_ = 0;
};

}  // namespace

Expected<std::unique_ptr<RowReader>, std::string> open_webp_reader(const ByteSource& source) {
  auto reader = std::make_unique<WebpReader>(source);
  return reader->open().transform([&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
