#include "publish/process_and_encode.hpp"

#include <optional>

#include "imaging/decode.hpp"
#include "imaging/orientation.hpp"
#include "runtime/runtime.hpp"
#include "publish/encode_jpeg.hpp"
#include "text/utf8.hpp"
#include "watermark/apply_watermark.hpp"
#include "watermark/resize_to_fit.hpp"

namespace varaza {
namespace {

// Decodes, turns upright and fits. The fit runs on the stored orientation, where a JPEG
// can stream through it; the sizes come out the same as fitting the upright image.
Expected<RgbaImage, std::string> fitted_upright(const FilePath& os_path, std::uint32_t max) {
  auto format = imaging::format_for_path(os_path.text());
  auto source = imaging::ByteSource::open(os_path);
  if (!source) return unexpected(std::move(source).error());
  if (!format) return unexpected(std::move(format).error());
  auto decoded = imaging::decode_fitted(*format, *source, max);
  if (!decoded) return unexpected(std::move(decoded).error());
  return imaging::apply_orientation(std::move(decoded->image), decoded->orientation);
}

}  // namespace

Result<EncodedPhoto> process_and_encode(const FilePath& os_path, const WatermarkPreset& preset,
                                        const FaceFinder& find_faces) {
  const std::string path_text = lossy_utf8(os_path.text());
  auto fitted = fitted_upright(os_path, preset.maxDimension);
  if (!fitted) {
    return unexpected(AppError::with_path(ErrorCode::imageDecodeFailed, path_text, std::move(fitted).error()));
  }
  auto watermarked = apply_watermark(std::move(*fitted), preset, find_faces);
  if (!watermarked) return unexpected(std::move(watermarked).error());

  // The two encodings share nothing but the watermarked image, read by both.
  std::optional<Result<std::vector<std::uint8_t>>> photo, thumbnail;
  runtime::parallel_for(2, [&](std::size_t job) {
    if (job == 0) photo = encode_jpeg(*watermarked, path_text);
    else thumbnail = encode_jpeg(resize_to_fit(*watermarked, kThumbnailSize), path_text);
  });
  if (!*photo) return unexpected(std::move(*photo).error());
  if (!*thumbnail) return unexpected(std::move(*thumbnail).error());
  return EncodedPhoto{std::move(**photo), std::move(**thumbnail)};
}

}  // namespace varaza
