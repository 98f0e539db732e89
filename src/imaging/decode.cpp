/*
 * Decodes image bytes into an RGBA image plus the source's orientation, optionally shrunk to the
 * size fit_size gives. JPEG is streamed: rows are read in bands and pushed into a Resampler, so a
 * full-size image is never held when it must shrink. Other formats decode whole through their own
 * decoders and are resampled afterwards, once.
 */
#include "imaging/decode.hpp"

#include <algorithm>

#include "imaging/decoders.hpp"
#include "imaging/jpeg_reader.hpp"
#include "imaging/resample.hpp"

namespace varaza::imaging {
namespace {

// Source rows decoded per step while streaming into the resampler.
constexpr std::uint32_t kStreamRows = 64;

Expected<DecodedImage, std::string> decode_jpeg_fitted(std::span<const std::uint8_t> bytes,
                                                       std::uint32_t max) {
  JpegReader reader;
  if (auto opened = reader.open(bytes); !opened) return unexpected(std::move(opened).error());
  const Size source{reader.width(), reader.height()};
  const Size target = fit_size(source, max);
  // When fit_size leaves the size unchanged, rows go straight into the output image and no
  // resampler is built.
  if (target == source) {
    DecodedImage decoded{RgbaImage::blank(source.width, source.height), reader.orientation()};
    if (auto read = reader.read_rows(decoded.image.pixels.data(), source.height); !read) {
      return unexpected(std::move(read).error());
    }
    return decoded;
  }
  Resampler resampler(source, target);
  // One band of 64 rows of 4-byte pixels, reused for every step; a 150-row source is read as 64,
  // 64 and 22 rows.
  std::vector<std::uint8_t> band(std::size_t{source.width} * 4 * kStreamRows);
  for (std::uint32_t row = 0; row < source.height; row += kStreamRows) {
    const std::uint32_t count = std::min(kStreamRows, source.height - row);
    if (auto read = reader.read_rows(band.data(), count); !read) {
      return unexpected(std::move(read).error());
    }
    resampler.push_rows(band.data(), count);
  }
  // Orientation is passed along as the reader reported it, not applied to the pixels here.
  return DecodedImage{resampler.finish(), reader.orientation()};
}

}  // namespace

Expected<DecodedImage, std::string> decode_jpeg(std::span<const std::uint8_t> bytes) {
  return decode_jpeg_fitted(bytes, 0);
}

Expected<DecodedImage, std::string> decode_image(ImageFormat format,
                                                 std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::jpeg: return decode_jpeg(bytes);
    case ImageFormat::png: return decode_png(bytes);
    case ImageFormat::webp: return decode_webp(bytes);
    case ImageFormat::tiff: return decode_tiff(bytes);
  }
  // Reached only for a value outside the listed enumerators, since every case returns.
  return unexpected(std::string("unknown image format"));
}

Expected<DecodedImage, std::string> decode_fitted(ImageFormat format,
                                                  std::span<const std::uint8_t> bytes,
                                                  std::uint32_t max) {
  if (format == ImageFormat::jpeg) return decode_jpeg_fitted(bytes, max);
  auto decoded = decode_image(format, bytes);
  // A decode error is returned unchanged.
  if (!decoded) return decoded;
  const Size target = fit_size(size_of(decoded->image), max);
  if (target != size_of(decoded->image)) decoded->image = resample(decoded->image, target);
  return decoded;
}

}  // namespace varaza::imaging
