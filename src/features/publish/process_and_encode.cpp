#include "publish/process_and_encode.hpp"

#include <optional>

#include "imaging/decode.hpp"
#include "imaging/encode_jpeg.hpp"
#include "imaging/fit_image.hpp"
#include "imaging/orientation.hpp"
#include "imaging/resample.hpp"
#include "runtime/runtime.hpp"
#include "text/utf8.hpp"
#include "watermark/apply_watermark.hpp"
#include "watermark/composite.hpp"

namespace varaza::publish {
namespace {

using imaging::encode_jpeg;
using imaging::JpegStream;
using imaging::RgbaImage;
using watermark::FaceFinder;
using watermark::PlacedWatermark;
using watermark::WatermarkPosition;
using watermark::WatermarkPreset;

// Turns a decoder's message into imageDecodeFailed for the photo at `path_text`.
auto decode_failure(const std::string& path_text) {
  return [&path_text](std::string detail) {
    return AppError::with_path(ErrorCode::imageDecodeFailed, path_text, std::move(detail));
  };
}

// The photo's two files together, the photo's own error first.
Result<EncodedPhoto> both_files(Result<std::vector<std::uint8_t>> photo,
                                Result<std::vector<std::uint8_t>> thumbnail) {
  return std::move(photo).and_then([&](std::vector<std::uint8_t> photo_file) {
    return std::move(thumbnail).transform([&](std::vector<std::uint8_t> thumbnail_file) {
      return EncodedPhoto{std::move(photo_file), std::move(thumbnail_file)};
    });
  });
}

// The photo upright and whole, then watermarked, then both encodings side by side: the way
// for a photo that must be turned, or whose faces decide where the watermark goes.
Result<EncodedPhoto> encode_whole(imaging::FittedDecoder decoder, const WatermarkPreset& preset,
                                  const FaceFinder& find_faces, const std::string& path_text) {
  return decoder.decode()
      .transform_error(decode_failure(path_text))
      .and_then([&](imaging::DecodedImage fitted) {
        RgbaImage upright = imaging::apply_orientation(std::move(fitted.image), fitted.orientation);
        return watermark::apply_watermark(std::move(upright), preset, find_faces);
      })
      .and_then([&](RgbaImage watermarked) {
        // The two encodings share nothing but the watermarked image, read by both.
        std::optional<Result<std::vector<std::uint8_t>>> photo, thumbnail;
        runtime::parallel_for(2, [&](std::size_t job) {
          if (job == 0)
            photo = encode_jpeg(watermarked, path_text);
          else
            thumbnail = encode_jpeg(imaging::fit_image(watermarked, kThumbnailSize), path_text);
        });
        return both_files(std::move(*photo), std::move(*thumbnail));
      });
}

// The same files, but each band of fitted rows is watermarked, encoded and fed to the
// thumbnail's resampler, and each band of the thumbnail to its encoder, as soon as it is
// final, beside the decoding of the rest: the encodings then cost little more than the
// decoding.
Result<EncodedPhoto> encode_streaming(imaging::FittedDecoder decoder, const PlacedWatermark& mark,
                                      const std::string& path_text) {
  const imaging::Size size = decoder.size();
  const imaging::Size thumbnail_size = imaging::fit_size(size, kThumbnailSize);
  JpegStream photo(size.width, size.height);
  std::optional<JpegStream> thumbnail;
  std::optional<imaging::Resampler> thumbnail_fit;
  if (thumbnail_size != size) {
    thumbnail.emplace(thumbnail_size.width, thumbnail_size.height);
    thumbnail_fit.emplace(size, thumbnail_size,
                          [&](RgbaImage& rows, std::uint32_t from, std::uint32_t to) {
                            thumbnail->write_rows(rows, from, to);
                          });
  }
  return decoder
      .decode([&](RgbaImage& image, std::uint32_t from, std::uint32_t to) {
        watermark::composite_rows(image, mark.layer, mark.at, from, to);
        photo.write_rows(image, from, to);
        if (thumbnail_fit) thumbnail_fit->push_rows(image.row(from), to - from);
      })
      .transform_error(decode_failure(path_text))
      .and_then([&](imaging::DecodedImage) { return photo.finish(path_text); })
      .and_then([&](std::vector<std::uint8_t> photo_file) -> Result<EncodedPhoto> {
        // A photo no larger than a thumbnail is its own thumbnail.
        if (!thumbnail) return EncodedPhoto{photo_file, photo_file};
        return both_files(std::move(photo_file), thumbnail->finish(path_text));
      });
}

// The streaming way for a photo that needs no turning and whose watermark no faces place;
// the whole-photo way for the rest.
Result<EncodedPhoto> encode_fitted(imaging::FittedDecoder decoder, const WatermarkPreset& preset,
                                   const FaceFinder& find_faces, const std::string& path_text) {
  const bool faces_place_it = preset.position.value == WatermarkPosition::automatic && find_faces;
  if (decoder.orientation() == imaging::Orientation::upright && !faces_place_it) {
    const imaging::Size size = decoder.size();
    // A watermark that cannot be drawn is told after the photo's own decoding, as the
    // whole-photo way does, so that a broken photo is reported first.
    if (auto mark = watermark::place_preset_watermark(size.width, size.height, preset, {})) {
      return encode_streaming(std::move(decoder), *mark, path_text);
    }
  }
  return encode_whole(std::move(decoder), preset, find_faces, path_text);
}

}  // namespace

Result<EncodedPhoto> process_and_encode(const FilePath& os_path, const WatermarkPreset& preset,
                                        const FaceFinder& find_faces) {
  const std::string path_text = lossy_utf8(os_path.text());
  // The decoder reads from the open file, so the whole job runs while the source is held.
  return imaging::ByteSource::open(os_path)
      .transform_error(decode_failure(path_text))
      .and_then([&](imaging::ByteSource source) {
        return imaging::format_for_path(os_path.text())
            .and_then([&](imaging::ImageFormat format) {
              return imaging::FittedDecoder::open(format, source, preset.maxDimension);
            })
            .transform_error(decode_failure(path_text))
            .and_then([&](imaging::FittedDecoder decoder) {
              return encode_fitted(std::move(decoder), preset, find_faces, path_text);
            });
      });
}

}  // namespace varaza::publish
