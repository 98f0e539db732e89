#include "publish/process_and_encode.hpp"

#include <optional>

#include "imaging/decode.hpp"
#include "imaging/orientation.hpp"
#include "imaging/resample.hpp"
#include "runtime/runtime.hpp"
#include "publish/encode_jpeg.hpp"
#include "text/utf8.hpp"
#include "watermark/apply_watermark.hpp"
#include "watermark/composite.hpp"
#include "watermark/resize_to_fit.hpp"

namespace varaza::publish {
namespace {

using watermark::FaceFinder;
using watermark::PlacedWatermark;
using watermark::WatermarkPosition;
using watermark::WatermarkPreset;

AppError decode_failure(const std::string& path_text, std::string detail) {
  return AppError::with_path(ErrorCode::imageDecodeFailed, path_text, std::move(detail));
}

// The photo upright and whole, then watermarked, then both encodings side by side: the way
// for a photo that must be turned, or whose faces decide where the watermark goes.
Result<EncodedPhoto> encode_whole(imaging::FittedDecoder decoder, const WatermarkPreset& preset,
                                  const FaceFinder& find_faces, const std::string& path_text) {
  auto fitted = decoder.decode();
  if (!fitted) return unexpected(decode_failure(path_text, std::move(fitted).error()));
  auto watermarked = watermark::apply_watermark(imaging::apply_orientation(std::move(fitted->image), fitted->orientation),
                                     preset, find_faces);
  if (!watermarked) return unexpected(std::move(watermarked).error());

  // The two encodings share nothing but the watermarked image, read by both.
  std::optional<Result<std::vector<std::uint8_t>>> photo, thumbnail;
  runtime::parallel_for(2, [&](std::size_t job) {
    if (job == 0) photo = encode_jpeg(*watermarked, path_text);
    else thumbnail = encode_jpeg(watermark::resize_to_fit(*watermarked, kThumbnailSize), path_text);
  });
  if (!*photo) return unexpected(std::move(*photo).error());
  if (!*thumbnail) return unexpected(std::move(*thumbnail).error());
  return EncodedPhoto{std::move(**photo), std::move(**thumbnail)};
}

// The same files, but each band of fitted rows is watermarked, encoded and fed to the
// thumbnail's resampler as soon as it is final, beside the decoding of the rest: the
// photo's encoding then costs little more than its decoding.
Result<EncodedPhoto> encode_streaming(imaging::FittedDecoder decoder, const PlacedWatermark& mark,
                                      const std::string& path_text) {
  const imaging::Size size = decoder.size();
  const imaging::Size thumbnail_size = imaging::fit_size(size, kThumbnailSize);
  JpegStream photo(size.width, size.height);
  std::optional<imaging::Resampler> thumbnail;
  if (thumbnail_size != size) thumbnail.emplace(size, thumbnail_size);
  auto fitted = decoder.decode([&](RgbaImage& image, std::uint32_t from, std::uint32_t to) {
    watermark::composite_rows(image, mark.layer, mark.at, from, to);
    photo.write_rows(image, from, to);
    if (thumbnail) thumbnail->push_rows(image.row(from), to - from);
  });
  if (!fitted) return unexpected(decode_failure(path_text, std::move(fitted).error()));
  auto photo_file = photo.finish(path_text);
  if (!photo_file) return unexpected(std::move(photo_file).error());
  // A photo no larger than a thumbnail is its own thumbnail.
  if (!thumbnail) return EncodedPhoto{*photo_file, *photo_file};
  return encode_jpeg(thumbnail->finish(), path_text).transform([&](std::vector<std::uint8_t> thumbnail_file) {
    return EncodedPhoto{std::move(*photo_file), std::move(thumbnail_file)};
  });
}

}  // namespace

Result<EncodedPhoto> process_and_encode(const FilePath& os_path, const WatermarkPreset& preset,
                                        const FaceFinder& find_faces) {
  const std::string path_text = lossy_utf8(os_path.text());
  auto format = imaging::format_for_path(os_path.text());
  auto source = imaging::ByteSource::open(os_path);
  if (!source) return unexpected(decode_failure(path_text, std::move(source).error()));
  if (!format) return unexpected(decode_failure(path_text, std::move(format).error()));
  auto decoder = imaging::FittedDecoder::open(*format, *source, preset.maxDimension);
  if (!decoder) return unexpected(decode_failure(path_text, std::move(decoder).error()));

  const bool faces_place_it = preset.position.value == WatermarkPosition::automatic && find_faces;
  if (decoder->orientation() == imaging::Orientation::upright && !faces_place_it) {
    const imaging::Size size = decoder->size();
    // A watermark that cannot be drawn is told after the photo's own decoding, as the
    // whole-photo way does, so that a broken photo is reported first.
    if (auto mark = watermark::place_preset_watermark(size.width, size.height, preset, {})) {
      return encode_streaming(std::move(*decoder), *mark, path_text);
    }
  }
  return encode_whole(std::move(*decoder), preset, find_faces, path_text);
}

}  // namespace varaza::publish
