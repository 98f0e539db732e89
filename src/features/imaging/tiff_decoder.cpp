#include "imaging/row_reader.hpp"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "imaging/tiff_file.hpp"
#include "imaging/tiff_sample_reader.hpp"

namespace varaza::imaging {
namespace {

// libtiff's RGBA conversion, a band of rows at a time. Strips of interleaved samples are
// decoded once each into a buffer in the file's own layout (which the decoded-size limit
// counts), and converted from there as rows are asked for, whatever the strip's height;
// tiles and separate planes go through libtiff's own band reading, in bands of whole
// tiles or strips.
class TiffReader final : public RowReader {
 public:
  explicit TiffReader(std::unique_ptr<TiffFile> file)
      : file_(std::move(file)),
        width_(file_->header().width),
        height_(file_->header().height),
        orientation_(orientation_from_tag(file_->header().orientation)) {}
  ~TiffReader() override {
    if (begun_) TIFFRGBAImageEnd(&image_);
  }
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  Expected<void, std::string> open() {
    static_assert(std::endian::native == std::endian::little,
                  "libtiff's packed ABGR raster is RGBA byte order only on little-endian machines");
    TIFF* tiff = file_->tiff();
    const TiffHeader& header = file_->header();
    // libtiff's RGBA conversion premultiplies colour by an unassociated alpha; the pipeline
    // keeps alpha straight, so the alpha is declared associated and passes through as stored.
    if (!header.extra_samples.empty() && header.extra_samples[0] == EXTRASAMPLE_UNASSALPHA) {
      std::vector<std::uint16_t> kinds = header.extra_samples;
      kinds[0] = EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(kinds.size()),
                   kinds.data());
    }

    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message) || !TIFFRGBAImageBegin(&image_, tiff, 1, message)) {
      return unexpected(std::string(*message ? message : "the TIFF image cannot be read"));
    }
    begun_ = true;
    // Rows come in the order they are stored; the orientation is applied by the pipeline.
    image_.req_orientation = image_.orientation;

    const std::uint32_t rows_per_block =
        std::clamp<std::uint32_t>(header.tiled ? header.tile_length : header.rows_per_strip, 1,
                                  std::max<std::uint32_t>(height_, 1));
    by_strips_ = image_.isContig && !header.tiled && image_.put.contig != nullptr;
    if (by_strips_) {
      rows_per_strip_ = rows_per_block;
    } else {
      band_rows_ = std::min(
          height_, (RowReader::band_rows() + rows_per_block - 1) / rows_per_block * rows_per_block);
    }
    auto beyond = held_beyond_samples(header, held_bytes());
    if (!beyond) return unexpected(std::move(beyond).error());
    beyond_samples_ = *beyond;
    return {};
  }

  Size size() const override { return {width_, height_}; }
  Orientation orientation() const override { return orientation_; }
  std::uint32_t band_rows() const override {
    return by_strips_ ? RowReader::band_rows() : band_rows_;
  }
  std::uint64_t extra_buffer_bytes() const override { return beyond_samples_; }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    auto* raster = reinterpret_cast<std::uint32_t*>(rows);
    if (!by_strips_) {
      image_.row_offset = static_cast<int>(next_row_);
      if (!TIFFRGBAImageGet(&image_, raster, width_, count) || file_->failed()) {
        return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
      }
      next_row_ += count;
      return {};
    }
    while (count > 0) {
      if (next_row_ == strip_end_ && !read_strip()) {
        return unexpected(file_->error_or("the TIFF image data cannot be decoded"));
      }
      const std::uint32_t n = std::min(count, strip_end_ - next_row_);
      const std::size_t offset = std::size_t{next_row_ - strip_start_} * scanline_;
      (*image_.put.contig)(&image_, raster, 0, next_row_, width_, n, 0, 0, strip_.data() + offset);
      raster += std::size_t{n} * width_;
      next_row_ += n;
      count -= n;
    }
    return {};
  }

 private:
  // What is held in the file's own layout while rows are read: this reader's strip, or the
  // whole tile or strip of each plane libtiff's band reading decodes into a buffer of its
  // own (three planes, or four with alpha, whatever the colour).
  unsigned __int128 held_bytes() const {
    TIFF* tiff = file_->tiff();
    if (by_strips_) return TIFFStripSize64(tiff);
    const std::uint64_t piece =
        file_->header().tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    return static_cast<unsigned __int128>(piece) * (image_.isContig ? 1 : image_.alpha ? 4 : 3);
  }

  bool read_strip() {
    TIFF* tiff = file_->tiff();
    if (strip_.empty()) {
      scanline_ = static_cast<std::size_t>(TIFFScanlineSize(tiff));
      strip_.resize(static_cast<std::size_t>(TIFFStripSize(tiff)));
      if (strip_.empty() || scanline_ == 0) return false;
    }
    strip_start_ = next_row_;
    strip_end_ = std::min(height_, strip_start_ + rows_per_strip_);
    const tmsize_t read = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, strip_start_, 0),
                                               strip_.data(), static_cast<tmsize_t>(strip_.size()));
    return read >= 0 && !file_->failed();
  }

  std::unique_ptr<TiffFile> file_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  Orientation orientation_ = Orientation::upright;
  bool by_strips_ = false;
  std::uint32_t band_rows_ = 0;
  std::uint32_t rows_per_strip_ = 1;
  std::uint64_t beyond_samples_ = 0;
  std::size_t scanline_ = 0;
  std::vector<std::uint8_t> strip_;
  std::uint32_t strip_start_ = 0;
  std::uint32_t strip_end_ = 0;
  std::uint32_t next_row_ = 0;
};

}  // namespace

// Every TIFF goes to libtiff's RGBA interface, which also gives the refusals their text,
// but for the kinds of photo it cannot convert and the sample reader can.
Expected<std::unique_ptr<RowReader>, std::string> open_tiff_reader(const ByteSource& source) {
  auto file = TiffFile::open(source);
  if (!file) return unexpected(std::move(file).error());
  const TiffHeader& header = (*file)->header();
  if (auto fits = check_decoded_size(header.width, header.height, header.pixel_bytes()); !fits) {
    return unexpected(std::move(fits).error());
  }
  if (const auto format = sample_row_format(header)) {
    return open_tiff_sample_reader(std::move(*file), *format);
  }
  auto reader = std::make_unique<TiffReader>(std::move(*file));
  return reader->open().transform([&] { return std::unique_ptr<RowReader>(std::move(reader)); });
}

}  // namespace varaza::imaging
