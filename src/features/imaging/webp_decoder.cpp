#include "imaging/row_reader.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "imaging/vp8l_header.hpp"
#include "imaging/webp_chunks.hpp"

namespace varaza::imaging {
namespace {

// The orientation held in the EXIF chunk of an extended file.
Orientation webp_orientation(const ByteSource& source, const WebpChunks& chunks) {
  if (!chunks.exif) return Orientation::upright;
  std::vector<std::uint8_t> exif(std::min<std::uint64_t>(chunks.exif->length, kExifBytesKept));
  auto read = source.read_at(chunks.exif->offset, exif);
  if (!read) return Orientation::upright;
  exif.resize(*read);
  return exif_orientation(exif);
}

// libwebp decodes a whole image at once, so the image is held in the file's own channels
// (RGB, or RGBA with alpha: what the decoded-size limit counts) and widened to RGBA as
// rows are asked for. It is handed the chunks it decodes in one buffer, read once: fed
// from the file in pieces, its buffer copied again all it held on each, and a lossless
// header was parsed again from its start after each until it had come whole.
class WebpReader final : public RowReader {
 public:
  // WebPBitstreamFeatures::format of a lossless file.
  static constexpr int kLosslessFormat = 2;

  explicit WebpReader(const ByteSource& source) : source_(source) {}

  Expected<void, std::string> open() {
    if (!WebPInitDecoderConfig(&config_))
      return unexpected(std::string("the WebP decoder cannot be created"));
    auto chunks = find_webp_chunks(source_);
    if (!chunks) return unexpected(std::move(chunks).error());
    chunks_ = std::move(*chunks);
    auto head = features_input(source_, chunks_);
    if (!head) return unexpected(std::move(head).error());
    input_ = std::move(*head);
    if (const VP8StatusCode status = WebPGetFeatures(input_.data(), input_.size(), &config_.input);
        status != VP8_STATUS_OK) {
      return unexpected(webp_status_text(status));
    }
    if (config_.input.has_animation)
      return unexpected(webp_status_text(VP8_STATUS_UNSUPPORTED_FEATURE));
    if (!chunks_.frame) return unexpected(webp_status_text(VP8_STATUS_NOT_ENOUGH_DATA));
    // libwebp reads alpha where there is an ALPH chunk, whatever the VP8X chunk says.
    config_.input.has_alpha |= chunks_.alpha.has_value();
    width_ = static_cast<std::uint32_t>(config_.input.width);
    height_ = static_cast<std::uint32_t>(config_.input.height);
    channels_ = config_.input.has_alpha ? 4 : 3;
    if (auto fits = check_decoded_size(width_, height_, channels_); !fits) {
      return unexpected(std::move(fits).error());
    }
    if (auto counted = count_huffman_tables(); !counted) return counted;
    orientation_ = webp_orientation(source_, chunks_);
    return {};
  }

  Size size() const override { return {width_, height_}; }
  Orientation orientation() const override { return orientation_; }

  // A lossless image is decoded whole into libwebp's own 32-bit pixels, and a lossy one's
  // alpha into a whole plane, both at the stored size, whatever the scaling; the Huffman
  // tables of a lossless stream's header, the frame's or the alpha's, come beside. The
  // chunks libwebp is handed are the file's own layout, not counted here.
  std::uint64_t extra_buffer_bytes() const override {
    const std::uint64_t stored = std::uint64_t(config_.input.width) * config_.input.height;
    if (config_.input.format == kLosslessFormat) return stored * 4 + huffman_table_bytes_;
    return (config_.input.has_alpha ? stored : 0) + huffman_table_bytes_;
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
  // A lossless stream, the frame's or a lossy frame's alpha, is read at opening, for what its
  // header's Huffman groups will take.
  Expected<void, std::string> count_huffman_tables() {
    const bool lossless = config_.input.format == kLosslessFormat;
    if (!lossless && !chunks_.alpha) return {};
    auto input = decoder_input(source_, chunks_);
    if (!input) return unexpected(std::move(input).error());
    input_ = std::move(*input);
    const std::span<const std::uint8_t> bytes(input_);
    // A header that cannot be read through is libwebp's to refuse.
    const Vp8lGroups groups =
        (lossless ? vp8l_frame_groups(bytes.subspan(chunks_.frame_data_in_input()))
                  : vp8l_alpha_groups(
                        bytes.subspan(chunks_.alpha_data_in_input(), chunks_.alpha_data_length()),
                        width_, height_))
            .value_or(kNoGroups);
    huffman_table_bytes_ = groups.table_bytes();
    if (huffman_table_bytes_ > kDecodedSizeLimit) {
      return unexpected(std::string(
          "the WebP image's lossless header names Huffman codes whose tables need more than "
          "the 512 MiB allowed for one decoded image"));
    }
    if (auto refusal = groups_past_their_pixels(groups, std::uint64_t{width_} * height_))
      return unexpected(std::move(*refusal));
    return {};
  }

  Expected<void, std::string> decode() {
    if (input_.size() < chunks_.input_size()) {
      auto input = decoder_input(source_, chunks_);
      if (!input) return unexpected(std::move(input).error());
      input_ = std::move(*input);
    }
    pixels_.resize(std::size_t{width_} * height_ * channels_);
    config_.output.colorspace = channels_ == 4 ? MODE_RGBA : MODE_RGB;
    config_.output.is_external_memory = 1;
    config_.output.u.RGBA.rgba = pixels_.data();
    config_.output.u.RGBA.stride = static_cast<int>(std::size_t{width_} * channels_);
    config_.output.u.RGBA.size = pixels_.size();
    const VP8StatusCode status = WebPDecode(input_.data(), input_.size(), &config_);
    input_ = {};
    WebPFreeDecBuffer(&config_.output);
    if (status != VP8_STATUS_OK) return unexpected(webp_status_text(status));
    return {};
  }

  const ByteSource& source_;
  WebPDecoderConfig config_;
  WebpChunks chunks_;
  std::vector<std::uint8_t> input_;  // what libwebp is handed, from the features' on
  std::uint64_t huffman_table_bytes_ = 0;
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
