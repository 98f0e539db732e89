/*
 * Turns a watermark preset into a drawn layer and a top-left offset on the photo, then composites
 * that layer onto the photo. place_preset_watermark clamps the preset's scale, margin and opacity
 * into a Frame and chooses text_watermark or logo_watermark by the content variant. Both fit the
 * mark inside the frame's box, fade it with apply_opacity and get its offset from place_watermark.
 * apply_watermark looks for faces first, and only for the automatic position; font and logo
 * failures come back as the Result's error.
 */
#include "watermark/apply_watermark.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/decode.hpp"
#include "imaging/read_file.hpp"
#include "imaging/resample.hpp"
#include "text/utf8.hpp"
#include "watermark/composite.hpp"
#include "watermark/placement.hpp"
#include "watermark/text_layout.hpp"

namespace varaza::watermark {
namespace {

using imaging::RgbaImage;

// The text is measured at this size first, then scaled to the watermark box.
constexpr float kMeasuringPx = 1000;
// Lower bound on the text's pixel size after scaling, so a very small box still gets text of at
// least this size.
constexpr float kSmallestPx = 4;
// Transparent border around the text's ink on its layer.
constexpr float kLayerBorder = 2;

// Maps a preset fraction into [0, 1]. Any value that is not above 0, NaN included, gives 0; for
// example 1.5 gives 1 and -0.2 gives 0.
float clamp_fraction(float value) { return value > 0 ? std::min(value, 1.0f) : 0; }

// A float length as a pixel count: negative gives 0, too large the maximum, at least 1.
std::uint32_t layer_length(float length) {
  // The float nearest the uint32 maximum is 2^32, one past it, so a length that reaches it is
  // mapped to the maximum rather than cast.
  constexpr float kMax = static_cast<float>(std::numeric_limits<std::uint32_t>::max());
  const float clamped = std::clamp(length, 0.0f, kMax);
  // Rounds down and keeps at least one pixel; for example 0.4 casts to 0 and becomes 1.
  return std::max<std::uint32_t>(1, clamped >= kMax ? std::numeric_limits<std::uint32_t>::max()
                                                    : static_cast<std::uint32_t>(clamped));
}

// What every watermark needs from the photo and the preset.
struct Frame {
  std::uint32_t width;
  std::uint32_t height;
  // Each side is the photo side times the scale fraction, at least 1; the text and the logo are
  // both fitted inside this box.
  float box_width;  // the watermark box, not rounded
  float box_height;
  // Pixel distance from the edges, computed from the shorter photo side.
  std::int64_t margin;
  float opacity;
  WatermarkPosition position;
  // Empty unless the position is automatic and a finder was given.
  std::vector<face::FaceBox> faces;
};

// Measures the run at 1000 px, then rescales by the tighter of the two box ratios. For example, a
// 400x100 box and a 5000x1200 measurement give ratios 0.08 and 0.083, so px becomes 80. The text
// is then laid out again at that size and placed by its measured size.
Result<PlacedWatermark> text_watermark(const std::string& text, const Frame& frame) {
  auto font = WatermarkFont::load_embedded();
  if (!font) return unexpected(AppError::with_detail(ErrorCode::fontLoadFailed, font.error()));
  const std::vector<RunGlyph> run = glyph_run(font->face(), code_points(text));

  float px = kMeasuringPx;
  const TextSize measured = measure(lay_out(font->face(), run, px));
  // A zero measured side keeps the measuring size, which avoids dividing by zero.
  if (measured.width != 0 && measured.height != 0) {
    px = std::max(kSmallestPx, kMeasuringPx * std::min(frame.box_width / measured.width,
                                                       frame.box_height / measured.height));
  }
  const TextLayout layout = lay_out(font->face(), run, px);
  const TextSize size = measure(layout);
  // Placement uses the advance width and the tallest glyph, not the ink box, so the ink may reach
  // slightly outside the placed rectangle.
  const Offset at = place_watermark(frame.position, frame.width, frame.height, size.width,
                                    size.height, frame.margin, frame.faces);
  // Text with no outlined glyphs, such as spaces only, gives an empty layer; ink_box below needs
  // at least one glyph.
  if (layout.glyphs.empty()) return PlacedWatermark{};

  // The text goes onto its own layer first so the opacity fades it as a whole.
  const InkBox ink = ink_box(layout);
  const auto x = static_cast<float>(at.x);
  const auto y = static_cast<float>(at.y);
  // left and top are the layer's corner on the photo: the ink's minimum plus the placed offset,
  // less the border.
  const float left = ink.min_x + x - kLayerBorder;
  const float top = ink.min_y + y - kLayerBorder;
  // Each side spans the ink from left or top to the far ink edge plus the border, rounded up. For
  // example, ink x 3..203, offset 50 and border 2 give left 51 and width 204.
  RgbaImage layer = RgbaImage::blank(layer_length(std::ceil(ink.max_x + x + kLayerBorder - left)),
                                     layer_length(std::ceil(ink.max_y + y + kLayerBorder - top)));
  // Moves the layout origin so that the leftmost and topmost ink falls kLayerBorder pixels inside
  // the layer. With the numbers above, x - left is -1, and ink at 3 lands at column 2.
  draw_text(*font, layout, layer, std::llround(x - left), std::llround(y - top));
  apply_opacity(layer, frame.opacity);
  return PlacedWatermark{
      std::move(layer),
      {static_cast<std::int64_t>(std::floor(left)), static_cast<std::int64_t>(std::floor(top))}};
}

// Reads the file under a size limit and picks the decoder from the path's format. It decodes while
// fitting the image to the box, then fades and places the logo. Every failure is logoUnreadable
// carrying the path, except a decoded image with a zero side, which is logoEmpty.
Result<PlacedWatermark> logo_watermark(const std::string& path, const Frame& frame) {
  const auto unreadable = [&](std::string detail) {
    return unexpected(AppError::with_path(ErrorCode::logoUnreadable, path, std::move(detail)));
  };
  const auto file = FilePath::from_text(path);
  // A path that FilePath rejects is reported with kNulInPathText as its detail.
  if (!file) return unreadable(std::string(kNulInPathText));
  auto bytes = imaging::read_file(*file, imaging::kLogoFileSizeLimit);
  if (!bytes) return unreadable(std::move(bytes).error());
  auto format = imaging::format_for_path(path);
  if (!format) return unreadable(std::move(format).error());
  // Fitted to the box as its rows are decoded, so the logo is never held at full size. A
  // logo is drawn as stored: its own orientation is not applied.
  const auto boxed = [&](imaging::Size stored) {
    // A zero side is handed back unchanged, which avoids dividing by zero.
    if (stored.width == 0 || stored.height == 0) return stored;
    // One factor for both sides keeps the aspect ratio. For example, a 200x100 box and a 1000x1000
    // logo give factor 0.1, so 100x100; results are truncated, at least 1.
    const float factor = std::min(frame.box_width / stored.width, frame.box_height / stored.height);
    return imaging::Size{static_cast<std::uint32_t>(std::max(1.0f, stored.width * factor)),
                         static_cast<std::uint32_t>(std::max(1.0f, stored.height * factor))};
  };
  const imaging::ByteSource source = imaging::ByteSource::of(*bytes);
  auto decoded = imaging::FittedDecoder::open_resized(*format, source, boxed)
                     .and_then([](imaging::FittedDecoder decoder) { return decoder.decode(); });
  if (!decoded) return unreadable(std::move(decoded).error());
  RgbaImage logo = std::move(decoded->image);
  // A zero-sized decode is reported as logoEmpty rather than drawn.
  if (logo.width == 0 || logo.height == 0) {
    return unexpected(AppError::with_path(ErrorCode::logoEmpty, path));
  }
  // The fade is applied before placement; placement uses the decoded size.
  apply_opacity(logo, frame.opacity);
  const Offset at = place_watermark(frame.position, frame.width, frame.height, logo.width,
                                    logo.height, frame.margin, frame.faces);
  return PlacedWatermark{std::move(logo), at};
}

}  // namespace

Result<PlacedWatermark> place_preset_watermark(std::uint32_t width, std::uint32_t height,
                                               const WatermarkPreset& preset,
                                               std::vector<face::FaceBox> faces) {
  const float scale = clamp_fraction(preset.scale);
  const float margin = clamp_fraction(preset.margin);
  const Frame frame{
      .width = width,
      .height = height,
      .box_width = std::max(1.0f, static_cast<float>(width) * scale),
      .box_height = std::max(1.0f, static_cast<float>(height) * scale),
      .margin = static_cast<std::int64_t>(
          std::round(margin * static_cast<float>(std::min(width, height)))),
      .opacity = clamp_fraction(preset.opacity),
      .position = preset.position,
      .faces = std::move(faces),
  };
  // Text content goes to text_watermark; any other alternative is read as a logo.
  if (const auto* text = std::get_if<WatermarkText>(&preset.content.value)) {
    return text_watermark(text->text, frame);
  }
  return logo_watermark(std::get<WatermarkLogo>(preset.content.value).path, frame);
}

// Takes the photo by value and, on success, moves it back out with the watermark drawn on it.
Result<RgbaImage> apply_watermark(RgbaImage photo, const WatermarkPreset& preset,
                                  const FaceFinder& find_faces) {
  // Faces are looked for before anything else, whatever is drawn.
  std::vector<face::FaceBox> faces;
  // The face finder runs only for the automatic position with a non-empty finder; otherwise faces
  // stay empty.
  if (preset.position.value == WatermarkPosition::automatic && find_faces)
    faces = find_faces(photo);
  return place_preset_watermark(photo.width, photo.height, preset, std::move(faces))
      .transform([&](const PlacedWatermark& mark) {
        composite(photo, mark.layer, mark.at);
        return std::move(photo);
      });
}

}  // namespace varaza::watermark
