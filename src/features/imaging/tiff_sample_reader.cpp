#include "imaging/tiff_sample_reader.hpp"

#include <algorithm>
#include <vector>

#include "imaging/image_format.hpp"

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

// Reads a block of rows at a time: a strip, or a row of tiles, of each plane the conversion
// uses. A strip is taken as one piece as wide as the image; the pieces of a block are held
// side by side as decoded, each as many rows as the block has, so a tile is never copied
// and never decoded below the image's last row.
class TiffSampleReader final : public RowReader {
 public:
  TiffSampleReader(std::unique_ptr<TiffFile> file, const SampleRowFormat& format)
      : file_(std::move(file)), header_(file_->header()), format_(format) {}

  Expected<void, std::string> open() {
    sample_bytes_ = header_.bits_per_sample / 8u;
    used_channels_ = format_.colour_channels + (format_.alpha ? 1 : 0);
    // A plane holds every sample of a pixel, or one of them.
    pixel_bytes_ = sample_bytes_ * (header_.separate_planes() ? 1u : header_.samples_per_pixel);
    std::uint32_t rows_per_piece = header_.rows_per_strip;
    piece_width_ = header_.width;
    if (header_.tiled) {
      if (header_.tile_width == 0 || header_.tile_length == 0)
        return unexpected(std::string("the TIFF tile size is zero"));
      piece_width_ = header_.tile_width;
      rows_per_piece = header_.tile_length;
    }
    rows_per_block_ = std::clamp<std::uint32_t>(rows_per_piece, 1, std::max(header_.height, 1u));
    pieces_across_ = header_.width == 0 ? 0 : (header_.width - 1) / piece_width_ + 1;
    piece_row_bytes_ = std::size_t{piece_width_} * pixel_bytes_;
    const std::size_t planes = header_.separate_planes() ? used_channels_ : 1;
    auto beyond = held_beyond_samples(header_, static_cast<unsigned __int128>(pieces_across_) *
                                                   piece_row_bytes_ * rows_per_block_ * planes);
    if (!beyond) return unexpected(std::move(beyond).error());
    beyond_samples_ = *beyond;
    planes_.resize(planes);
    return {};
  }

  Size size() const override { return {header_.width, header_.height}; }
  Orientation orientation() const override { return orientation_from_tag(header_.orientation); }
  std::uint64_t extra_buffer_bytes() const override { return beyond_samples_; }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    while (count > 0) {
      if (next_row_ == block_end_ && !read_block()) {
        return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
      }
      const std::uint32_t n = std::min(count, block_end_ - next_row_);
      for (std::uint32_t i = 0; i < n; ++i, rows += std::size_t{header_.width} * 4) {
        convert_row(next_row_ + i - block_start_, rows);
      }
      next_row_ += n;
      count -= n;
    }
    return {};
  }

 private:
  std::size_t piece_bytes() const { return std::size_t{rows_per_block_} * piece_row_bytes_; }

  void convert_row(std::uint32_t row_in_block, std::uint8_t* rgba) const {
    const std::size_t row_offset = std::size_t{row_in_block} * piece_row_bytes_;
    for (std::uint32_t piece = 0; piece < pieces_across_; ++piece) {
      const std::uint32_t x = piece * piece_width_;
      const std::size_t offset = piece * piece_bytes() + row_offset;
      SampleRow row;
      row.stride = pixel_bytes_;
      for (int c = 0; c < used_channels_; ++c) {
        row.channel[c] =
            header_.separate_planes()
                ? planes_[c].data() + offset
                : planes_[0].data() + offset + static_cast<std::size_t>(c) * sample_bytes_;
      }
      convert_sample_row(format_, row, std::min(piece_width_, header_.width - x),
                         rgba + std::size_t{x} * 4);
    }
  }

  bool read_block() {
    TIFF* tiff = file_->tiff();
    block_start_ = next_row_;
    block_end_ = std::min(header_.height, block_start_ + rows_per_block_);
    const auto wanted =
        static_cast<tmsize_t>(std::size_t{block_end_ - block_start_} * piece_row_bytes_);
    for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
      std::vector<std::uint8_t>& out = planes_[plane];
      out.resize(pieces_across_ * piece_bytes());
      const auto sample = static_cast<std::uint16_t>(plane);
      for (std::uint32_t piece = 0; piece < pieces_across_; ++piece) {
        std::uint8_t* at = out.data() + piece * piece_bytes();
        const tmsize_t read =
            header_.tiled
                ? TIFFReadEncodedTile(
                      tiff, TIFFComputeTile(tiff, piece * piece_width_, block_start_, 0, sample),
                      at, wanted)
                : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, block_start_, sample), at,
                                       wanted);
        if (read < 0 || file_->failed()) return false;
      }
    }
    return true;
  }

  std::unique_ptr<TiffFile> file_;
  const TiffHeader& header_;
  SampleRowFormat format_;
  std::size_t sample_bytes_ = 0;
  int used_channels_ = 0;
  std::size_t pixel_bytes_ = 0;  // of one plane
  std::uint32_t piece_width_ = 0;
  std::uint32_t pieces_across_ = 0;
  std::size_t piece_row_bytes_ = 0;
  std::uint32_t rows_per_block_ = 1;
  std::uint64_t beyond_samples_ = 0;
  std::vector<std::vector<std::uint8_t>> planes_;  // the block being converted, by plane
  std::uint32_t block_start_ = 0;
  std::uint32_t block_end_ = 0;
  std::uint32_t next_row_ = 0;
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
