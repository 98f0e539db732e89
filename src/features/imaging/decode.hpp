#pragma once
// Decoding a photo or a logo file into RGBA.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "result/expected.hpp"
#include "imaging/byte_source.hpp"
#include "imaging/image_format.hpp"
#include "imaging/orientation.hpp"
#include "imaging/resample.hpp"
#include "imaging/rgba_image.hpp"

namespace varaza::imaging {

struct DecodedImage {
  RgbaImage image;                                 // as stored, not yet turned upright
  Orientation orientation = Orientation::upright;  // the file's EXIF orientation
};

// Decodes `source` with the decoder of `format`: grey or colour, 8 or 16 bits per sample,
// with or without alpha, all as RGBA with 8 bits (16-bit samples rounded, missing alpha
// opaque). Refuses images beyond kDecodedSizeLimit from their header, before anything
// else is read or allocated: in their samples, or as the RGBA image made of them (see
// FittedDecoder). The error is the library's message, or the I/O error's text.
Expected<DecodedImage, std::string> decode_image(ImageFormat format, const ByteSource& source);
Expected<DecodedImage, std::string> decode_image(ImageFormat format,
                                                 std::span<const std::uint8_t> bytes);

// The image fitted to fit_size(stored size, max), the orientation still not applied:
// fit_size treats width and height alike, so fitting before turning the image upright gives
// the upright image's fitted size. A JPEG or WebP is decoded at the smallest of its
// decoder's scales (1/2, 1/4, 1/8) that still covers kReductionMargin times the fitted size,
// then resampled to it exactly (Lanczos, a = 3); without such a scale, and for other
// formats, the image is resampled from full size, which is exactly
// resample(decode_image(...).image, ...). The rows stream through the resampler as they are
// decoded, so the full-size RGBA image is never held in memory.
Expected<DecodedImage, std::string> decode_fitted(ImageFormat format, const ByteSource& source,
                                                  std::uint32_t max);
Expected<DecodedImage, std::string> decode_fitted(ImageFormat format,
                                                  std::span<const std::uint8_t> bytes,
                                                  std::uint32_t max);

class RowReader;

// decode_fitted in two steps, for a caller that needs the fitted size and the orientation
// before the rows: to watermark and encode them band by band while the rest is decoded.
// Opening refuses, from the header, an image whose decoding and fitting would allocate
// more than kDecodedSizeLimit beside the decoder's buffer in the file's own layout (RGBA
// rows, the resampler's tables, the decoder's rows): an extreme shape, such as a row of
// hundreds of millions of one-bit pixels, whose samples alone pass check_decoded_size.
class FittedDecoder {
 public:
  // The size an image of the stored size is fitted to.
  using SizeRule = std::function<Size(Size stored)>;

  // Reads the header and picks the decoder's scale; `source` must outlive the decoder.
  static Expected<FittedDecoder, std::string> open(ImageFormat format, const ByteSource& source,
                                                   std::uint32_t max);
  // The same, fitted to the size `fitted` gives and resampled from full size (no decoder
  // scale): decode() then gives exactly resample(decode_image(...).image, that size).
  static Expected<FittedDecoder, std::string> open_resized(ImageFormat format,
                                                           const ByteSource& source,
                                                           const SizeRule& fitted);
  FittedDecoder(FittedDecoder&&) noexcept;
  FittedDecoder& operator=(FittedDecoder&&) noexcept;
  ~FittedDecoder();

  // The fitted size, in the stored orientation.
  Size size() const { return target_; }
  Orientation orientation() const;
  // decode_fitted's result; `on_rows`, when given, sees each band of fitted rows once it is
  // final (all of them at once when the image needs no fit). Called once.
  Expected<DecodedImage, std::string> decode(const RowsFinished& on_rows = {});

 private:
  FittedDecoder(std::unique_ptr<RowReader> reader, Size target);
  static Expected<FittedDecoder, std::string> open_with(ImageFormat format,
                                                        const ByteSource& source,
                                                        const SizeRule& fitted, bool reduce);

  std::unique_ptr<RowReader> reader_;
  Size target_;
};

}  // namespace varaza::imaging
