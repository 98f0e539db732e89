#include "imaging/tiff_sample_reader.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "imaging/image_format.hpp"
#include "imaging/tiff_blocks.hpp"

namespace varaza::imaging {
namespace {

// The colour channels that `photometric` names, 0 for the ones this reader leaves alone.
int colour_channels_of(std::uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK: return 1;
    case PHOTOMETRIC_RGB: return 3;
    default: return 0;
  }
}

// Whether the sample after the colour is alpha, as libtiff's RGBA interface decides it for
// the other TIFFs: declared so, or undeclared with more than three samples.
bool has_alpha(const TiffHeader& header, int colour_channels) {
  const int samples = header.samples_per_pixel;
  if (samples <= colour_channels) return false;
  const std::vector<std::uint16_t>& extra = header.extra_samples;
  if (!extra.empty() && extra[0] != EXTRASAMPLE_UNSPECIFIED) {
    return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
  }
  return samples > 3;
}

// Converts the rows of the blocks of each plane the conversion uses: a strip, or a row of
// tiles, decoded once, the pieces of a block held side by side as decoded.
class TiffSampleReader final : public RowReader {
 public:
  TiffSampleReader(std::unique_ptr<TiffFile> file, const SampleRowFormat& format)
      : file_(std::move(file)), header_(file_->header()), format_(format) {}

  Expected<void, std::string> open() {
    sample_bytes_ = header_.bits_per_sample / 8u;
    used_channels_ = format_.colour_channels + (format_.alpha ? 1 : 0);
    // A plane holds every sample of a pixel, or one of them.
    pixel_bytes_ = sample_bytes_ * (header_.separate_planes() ? 1u : header_.samples_per_pixel);
    std::vector<std::uint16_t> planes{0};
    if (header_.separate_planes()) {
      planes.resize(static_cast<std::size_t>(used_channels_));
      for (std::size_t c = 0; c < planes.size(); ++c) planes[c] = static_cast<std::uint16_t>(c);
    }
    return TiffBlocks::open(*file_, std::move(planes)).transform([&](TiffBlocks blocks) {
      blocks_.emplace(std::move(blocks));
    });
  }

  Size size() const override { return {header_.width, header_.height}; }
  Orientation orientation() const override { return orientation_from_tag(header_.orientation); }
  std::uint64_t extra_buffer_bytes() const override { return blocks_->beyond_samples(); }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    return blocks_->read(count, [&](std::uint32_t first, std::uint32_t n) {
      for (std::uint32_t i = 0; i < n; ++i, rows += std::size_t{header_.width} * 4) {
        convert_row(first + i, rows);
      }
    });
  }

 private:
  void convert_row(std::uint32_t row, std::uint8_t* rgba) const {
    const std::uint32_t piece_width = blocks_->piece_width();
    for (std::uint32_t piece = 0; piece < blocks_->pieces_across(); ++piece) {
      const std::uint32_t x = piece * piece_width;
      SampleRow samples;
      samples.stride = pixel_bytes_;
      for (int c = 0; c < used_channels_; ++c) {
        samples.channel[c] =
            header_.separate_planes()
                ? blocks_->row_in(static_cast<std::size_t>(c), piece, row)
                : blocks_->row_in(0, piece, row) + static_cast<std::size_t>(c) * sample_bytes_;
      }
      convert_sample_row(format_, samples, std::min(piece_width, header_.width - x),
                         rgba + std::size_t{x} * 4);
    }
  }

  std::unique_ptr<TiffFile> file_;
  const TiffHeader& header_;
  SampleRowFormat format_;
  std::size_t sample_bytes_ = 0;
  int used_channels_ = 0;
  std::size_t pixel_bytes_ = 0;  // of one plane
  std::optional<TiffBlocks> blocks_;
};

}  // namespace

std::optional<SampleRowFormat> sample_row_format(const TiffHeader& header) {
  const int samples = header.samples_per_pixel;
  const std::uint16_t bits = header.bits_per_sample;
  // Without the tag, as libtiff's RGBA interface reads the file: from its colour samples.
  const int unnamed_colour = samples - static_cast<int>(header.extra_samples.size());
  const std::uint16_t photometric =
      header.photometric.value_or(unnamed_colour == 1   ? PHOTOMETRIC_MINISBLACK
                                  : unnamed_colour == 3 ? PHOTOMETRIC_RGB
                                                        : 0);
  const bool floating_point = header.sample_format == SAMPLEFORMAT_IEEEFP;
  if (floating_point && (bits == 16 || bits == 32)) {
    const int colour = colour_channels_of(photometric);
    if (colour == 0 || samples < colour) return std::nullopt;
    return SampleRowFormat{bits == 16 ? TiffSamples::float16 : TiffSamples::float32, colour,
                           has_alpha(header, colour)};
  }
  if (!floating_point && photometric == PHOTOMETRIC_SEPARATED && bits == 16 &&
      header.ink_set == INKSET_CMYK && samples >= 4) {
    return SampleRowFormat{TiffSamples::cmyk16, 4, false};
  }
  return std::nullopt;
}

Expected<std::unique_ptr<RowReader>, std::string> open_tiff_sample_reader(
    std::unique_ptr<TiffFile> file, const SampleRowFormat& format) {
  auto reader = std::make_unique<TiffSampleReader>(std::move(file), format);
  return reader->open().transform([&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
