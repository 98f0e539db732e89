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
bool has_alpha(TIFF* tiff, int samples, int colour_channels) {
  if (samples <= colour_channels) return false;
  std::uint16_t extra_count = 0;
  std::uint16_t* extra_kinds = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
  if (extra_count > 0 && extra_kinds[0] != EXTRASAMPLE_UNSPECIFIED) {
    return extra_kinds[0] == EXTRASAMPLE_ASSOCALPHA || extra_kinds[0] == EXTRASAMPLE_UNASSALPHA;
  }
  return samples > 3;
}

class TiffSampleReader final : public RowReader {
 public:
  TiffSampleReader(std::unique_ptr<TiffFile> file, const SampleRowFormat& format, Size size,
                   Orientation orientation)
      : file_(std::move(file)), format_(format), size_(size), orientation_(orientation) {}

  Expected<void, std::string> open() {
    TIFF* tiff = file_->tiff();
    std::uint16_t bits = 8, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples_per_pixel_);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    sample_bytes_ = bits / 8u;
    separate_ = planar == PLANARCONFIG_SEPARATE;
    used_channels_ = format_.colour_channels + (format_.alpha ? 1 : 0);
    // A plane holds every sample of a pixel, or one of them.
    plane_pixel_bytes_ = sample_bytes_ * (separate_ ? 1u : samples_per_pixel_);
    plane_row_bytes_ = plane_pixel_bytes_ * size_.width;

    std::uint32_t rows_per_block = size_.height;
    if (TIFFIsTiled(tiff)) {
      TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width_);
      TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows_per_block);
      if (tile_width_ == 0 || rows_per_block == 0)
        return unexpected(std::string("the TIFF tile size is zero"));
      // The one tile held beside the rows; the image's own size is checked by the caller.
      if (auto fits = check_decoded_size(tile_width_, rows_per_block, plane_pixel_bytes_); !fits) {
        return unexpected(std::move(fits).error());
      }
      tile_.resize(std::size_t{tile_width_} * rows_per_block * plane_pixel_bytes_);
    } else {
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_block);
    }
    rows_per_block_ = std::clamp<std::uint32_t>(rows_per_block, 1, std::max(size_.height, 1u));
    return {};
  }

  Size size() const override { return size_; }
  Orientation orientation() const override { return orientation_; }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    while (count > 0) {
      if (next_row_ == block_end_ && !read_block()) {
        return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
      }
      const std::uint32_t n = std::min(count, block_end_ - next_row_);
      for (std::uint32_t i = 0; i < n; ++i, rows += std::size_t{size_.width} * 4) {
        convert_sample_row(format_, row_at(next_row_ + i - block_start_), size_.width, rows);
      }
      next_row_ += n;
      count -= n;
    }
    return {};
  }

 private:
  SampleRow row_at(std::uint32_t row_in_block) const {
    const std::size_t offset = std::size_t{row_in_block} * plane_row_bytes_;
    SampleRow row;
    row.stride = plane_pixel_bytes_;
    for (int c = 0; c < used_channels_; ++c) {
      row.channel[c] =
          separate_ ? planes_[c].data() + offset
                    : planes_[0].data() + offset + static_cast<std::size_t>(c) * sample_bytes_;
    }
    return row;
  }

  // The next strip or row of tiles, of each plane the conversion uses.
  bool read_block() {
    TIFF* tiff = file_->tiff();
    block_start_ = next_row_;
    block_end_ = std::min(size_.height, block_start_ + rows_per_block_);
    const std::size_t block_bytes = std::size_t{rows_per_block_} * plane_row_bytes_;
    planes_.resize(separate_ ? used_channels_ : 1);
    for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
      std::vector<std::uint8_t>& out = planes_[plane];
      out.resize(block_bytes);
      const auto sample = static_cast<std::uint16_t>(plane);
      const bool read =
          tile_width_ == 0 ? read_strip(tiff, sample, out) : read_tiles(tiff, sample, out);
      if (!read || file_->failed()) return false;
    }
    return true;
  }

  bool read_strip(TIFF* tiff, std::uint16_t sample, std::vector<std::uint8_t>& out) {
    const tmsize_t read = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, block_start_, sample),
                                               out.data(), static_cast<tmsize_t>(out.size()));
    return read >= 0;
  }

  // Tiles run past the image's right and bottom edges; only what lies inside is kept.
  bool read_tiles(TIFF* tiff, std::uint16_t sample, std::vector<std::uint8_t>& out) {
    const std::size_t tile_row_bytes = std::size_t{tile_width_} * plane_pixel_bytes_;
    for (std::uint32_t x = 0; x < size_.width; x += tile_width_) {
      const tmsize_t read =
          TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, block_start_, 0, sample), tile_.data(),
                              static_cast<tmsize_t>(tile_.size()));
      if (read < 0) return false;
      const std::size_t kept = std::min(tile_width_, size_.width - x) * plane_pixel_bytes_;
      for (std::uint32_t y = 0; y < block_end_ - block_start_; ++y) {
        std::copy_n(tile_.data() + y * tile_row_bytes, kept,
                    out.data() + y * plane_row_bytes_ + std::size_t{x} * plane_pixel_bytes_);
      }
    }
    return true;
  }

  std::unique_ptr<TiffFile> file_;
  SampleRowFormat format_;
  Size size_;
  Orientation orientation_;
  std::uint16_t samples_per_pixel_ = 1;
  std::size_t sample_bytes_ = 0;
  bool separate_ = false;
  int used_channels_ = 0;
  std::size_t plane_pixel_bytes_ = 0;
  std::size_t plane_row_bytes_ = 0;
  std::uint32_t tile_width_ = 0;  // 0: the file is in strips
  std::uint32_t rows_per_block_ = 1;
  std::vector<std::vector<std::uint8_t>> planes_;  // the rows of the block being converted
  std::vector<std::uint8_t> tile_;
  std::uint32_t block_start_ = 0;
  std::uint32_t block_end_ = 0;
  std::uint32_t next_row_ = 0;
};

}  // namespace

std::optional<SampleRowFormat> sample_row_format(TIFF* tiff) {
  std::uint16_t bits = 1, samples = 1, sample_format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format);
  std::uint16_t photometric = 0;
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // As libtiff's RGBA interface reads a file without the tag: from its colour samples.
    std::uint16_t extra_count = 0;
    std::uint16_t* extra_kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
    const int colour = samples - extra_count;
    photometric = colour == 1 ? PHOTOMETRIC_MINISBLACK : colour == 3 ? PHOTOMETRIC_RGB : 0;
  }
  if (sample_format == SAMPLEFORMAT_IEEEFP && (bits == 16 || bits == 32)) {
    const int colour = colour_channels_of(photometric);
    if (colour == 0 || samples < colour) return std::nullopt;
    return SampleRowFormat{bits == 16 ? TiffSamples::float16 : TiffSamples::float32, colour,
                           has_alpha(tiff, samples, colour)};
  }
  std::uint16_t inks = INKSET_CMYK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
  if (sample_format != SAMPLEFORMAT_IEEEFP && photometric == PHOTOMETRIC_SEPARATED && bits == 16 &&
      inks == INKSET_CMYK && samples >= 4) {
    return SampleRowFormat{TiffSamples::cmyk16, 4, false};
  }
  return std::nullopt;
}

Expected<std::unique_ptr<RowReader>, std::string> open_tiff_sample_reader(
    std::unique_ptr<TiffFile> file, const SampleRowFormat& format, Size size,
    Orientation orientation) {
  auto reader = std::make_unique<TiffSampleReader>(std::move(file), format, size, orientation);
  return reader->open().transform([&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
