#pragma once
// A decoder opened on a photo or logo: its size and orientation, then its rows top to
// bottom as stored, as 8-bit RGBA (grey or colour, 8 or 16 bits per sample, with or
// without alpha; 16-bit samples rounded, missing alpha opaque). Opening checks the
// decoded-size limit, so nothing of a refused image is allocated or read beyond its header.
#include <cstdint>
#include <memory>
#include <string>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"
#include "imaging/image_format.hpp"
#include "imaging/orientation.hpp"
#include "imaging/size.hpp"

namespace varaza::imaging {

// A decoder's reduced scale is used only when it leaves at least this many times the fitted
// size on both axes. The reductions are block-wise (JPEG) or area averages (WebP), not a
// proper low-pass at the fitted size: with less room, sharp detail near the fitted size's
// finest scale comes out visibly different from the full-size Lanczos fit (a sharp chart
// fell to 29 dB PSNR with no margin and 38 dB with twice the size; with three times every
// tested photo and chart stays above 44 dB).
inline constexpr std::uint32_t kReductionMargin = 3;

class RowReader {
 public:
  virtual ~RowReader() = default;

  // The size of the rows read_rows gives.
  virtual Size size() const = 0;
  virtual Orientation orientation() const = 0;
  // Before the first read_rows, told the size its rows will be fitted to: a decoder that can
  // scale while decoding may give a smaller image that still covers kReductionMargin times
  // `fitted` on both axes. size() then tells what it gives.
  virtual void prepare_fit(Size fitted) { (void)fitted; }
  // How many rows one read_rows call should ask for, to suit the file's layout.
  virtual std::uint32_t band_rows() const { return 128; }
  // What the decoder holds beside one buffer of at most the image's samples in the file's
  // own layout, which the decoded-size limit bounds: libwebp's lossless pixels and its alpha
  // plane, a TIFF's tiles past the image's edges and libtiff's buffers of its planes.
  virtual std::uint64_t extra_buffer_bytes() const { return 0; }
  // Decodes the next `count` rows into `rows` (count * width * 4 bytes). The error is the
  // library's message.
  virtual Expected<void, std::string> read_rows(std::uint8_t* rows, std::uint32_t count) = 0;
};

// The decoder of `format` opened on `source`, which must outlive it.
Expected<std::unique_ptr<RowReader>, std::string> open_row_reader(ImageFormat format,
                                                                  const ByteSource& source);

// The decoder of each format, for open_row_reader.
Expected<std::unique_ptr<RowReader>, std::string> open_jpeg_reader(const ByteSource& source);
Expected<std::unique_ptr<RowReader>, std::string> open_png_reader(const ByteSource& source);
Expected<std::unique_ptr<RowReader>, std::string> open_webp_reader(const ByteSource& source);
Expected<std::unique_ptr<RowReader>, std::string> open_tiff_reader(const ByteSource& source);

}  // namespace varaza::imaging
