#include "imaging/row_reader.hpp"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/tiff_blocks.hpp"
#include "imaging/tiff_file.hpp"
#include "imaging/tiff_jpeg_pieces.hpp"
#include "imaging/tiff_sample_reader.hpp"

namespace varaza::imaging {
namespace {

// Whether libtiff's RGBA interface converts a file of separate planes from one colour plane
// (grey or a palette) rather than three.
bool one_colour_plane(const TIFFRGBAImage& image) {
  return image.photometric == PHOTOMETRIC_MINISWHITE ||
         image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_PALETTE;
}

// The planes it reads, as it reads them: the colour planes, then alpha (or, for CMYK,
// black) from the plane after them.
std::vector<std::uint16_t> separate_planes_read(const TIFFRGBAImage& image) {
  std::vector<std::uint16_t> planes =
      one_colour_plane(image) ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{0, 1, 2};
  if (image.alpha) planes.push_back(static_cast<std::uint16_t>(planes.size()));
  return planes;
}

// The rows a subsampled YCbCr file stores together, which libtiff's conversion takes whole.
std::uint32_t unit_rows_of(const TIFFRGBAImage& image) {
  if (!image.isContig || image.photometric != PHOTOMETRIC_YCBCR) return 1;
  std::uint16_t horizontal = 1;
  std::uint16_t vertical = 1;
  TIFFGetFieldDefaulted(image.tif, TIFFTAG_YCBCRSUBSAMPLING, &horizontal, &vertical);
  return vertical;
}

// libtiff's RGBA conversion of samples decoded a block at a time: each strip or tile is
// decoded once into a block in the file's own layout (which the decoded-size limit counts)
// and converted from there, a strip or tile at a time, as rows are asked for.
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
    // The conversion's skews between rows are signed 32-bit counts of pixels.
    if (std::max(width_, header.tiled ? header.tile_width : 0) > INT32_MAX)
      return unexpected(std::string("unsupported TIFF image or tile width (too wide)"));
    // The layout is judged from the header first (pieces too many to be worth their codec
    // are refused unread), then a JPEG's first piece by its frame, before a block is held.
    auto blocks = TiffBlocks::open(
        *file_, image_.isContig ? std::vector<std::uint16_t>{0} : separate_planes_read(image_),
        unit_rows_of(image_));
    if (!blocks) return unexpected(std::move(blocks).error());
    if (header.compression == COMPRESSION_JPEG) {
      if (auto admitted = admit_first_jpeg_piece(*file_); !admitted) return admitted;
    }
    blocks_.emplace(std::move(*blocks));
    return {};
  }

  Size size() const override { return {width_, height_}; }
  Orientation orientation() const override { return orientation_; }
  std::uint64_t extra_buffer_bytes() const override { return blocks_->beyond_samples(); }

  Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) override {
    auto* raster = reinterpret_cast<std::uint32_t*>(rows);
    return blocks_->read(count, [&](std::uint32_t first, std::uint32_t n) {
      for (std::uint32_t piece = 0; piece < blocks_->pieces_across(); ++piece) {
        convert(piece, first, n, raster);
      }
      raster += std::size_t{n} * width_;
    });
  }

 private:
  // Rows [first, first + n) of strip or tile `piece` into `raster`, the first of them, as
  // libtiff's own band reading converts them. The rows are given in the order they are
  // stored (the orientation is applied by the pipeline), so none is flipped.
  void convert(std::uint32_t piece, std::uint32_t first, std::uint32_t n, std::uint32_t* raster) {
    const std::uint32_t x = piece * blocks_->piece_width();
    const std::uint32_t w = std::min(blocks_->piece_width(), width_ - x);
    // Past the end of a row: the samples of the strip or tile, the pixels of the raster.
    const auto from_skew = static_cast<std::int32_t>(blocks_->piece_width() - w);
    const auto to_skew = static_cast<std::int32_t>(width_ - w);
    const auto plane = [&](std::size_t i) {
      return const_cast<unsigned char*>(blocks_->row_in(i, piece, first));
    };
    if (image_.isContig) {
      (*image_.put.contig)(&image_, raster + x, x, first, w, n, from_skew, to_skew, plane(0));
      return;
    }
    const bool one_colour = one_colour_plane(image_);
    unsigned char* red = plane(0);
    unsigned char* green = one_colour ? red : plane(1);
    unsigned char* blue = one_colour ? red : plane(2);
    unsigned char* alpha = image_.alpha ? plane(one_colour ? 1 : 3) : nullptr;
    (*image_.put.separate)(&image_, raster + x, x, first, w, n, from_skew, to_skew, red, green,
                           blue, alpha);
  }

  std::unique_ptr<TiffFile> file_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  Orientation orientation_ = Orientation::upright;
  std::optional<TiffBlocks> blocks_;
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
