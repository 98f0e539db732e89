/*
 * Lays out one line of text with FreeType, in two steps. glyph_run gathers advances, outline boxes
 * and kerning in font units. lay_out scales these to a pixel size and rounds each glyph's bounds
 * outwards. draw_text reloads each glyph and rewrites its outline into that glyph's raster frame,
 * then renders it through a span callback that blends white into the layer. Clipping is limited to
 * the glyph's pixel bounds.
 */
#include "watermark/text_layout.hpp"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <optional>

namespace varaza::watermark {
namespace {

using imaging::RgbaImage;

// Font units, no hinting and no bitmaps, so every glyph is an outline that scales exactly as the
// layout assumes.
constexpr FT_Int32 kOutlineLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Where one glyph's coverage goes: its raster's top-left corner on the layer.
struct GlyphTarget {
  RgbaImage* layer;
  std::int64_t left;
  std::int64_t top;
};

// Moves all four channels, alpha included, towards 255 by the coverage, truncating. For example,
// coverage 0.5 on a transparent black pixel gives 127 in every channel.
void blend_white(std::uint8_t* pixel, float coverage) {
  for (int c = 0; c < 4; ++c) {
    const float value = coverage * 255 + (1 - coverage) * pixel[c];
    pixel[c] = static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0f, 255.0f));
  }
}

// FreeType hands coverage row by row with y upwards; the glyph's raster row is -y - 1.
void paint_spans(int y, int count, const FT_Span* spans, void* user) {
  const auto& target = *static_cast<GlyphTarget*>(user);
  RgbaImage& layer = *target.layer;
  // Raster rows run from top - bottom up to -1, so y = -1 is the glyph's top row.
  const std::int64_t row = target.top - y - 1;
  if (row < 0 || row >= layer.height) return;
  for (const FT_Span* span = spans; span < spans + count; ++span) {
    const float coverage = std::min(1.0f, std::abs(span->coverage / 255.0f));
    for (int i = 0; i < span->len; ++i) {
      const std::int64_t column = target.left + span->x + i;
      if (column < 0 || column >= layer.width) continue;
      blend_white(layer.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)),
                  coverage);
    }
  }
}

// Outline point (font units) into the glyph's own raster frame, 26.6 fixed point, y up.
FT_Vector raster_point(const FT_Vector& point, const PlacedGlyph& glyph, const TextLayout& layout) {
  // x is taken relative to the glyph's left pixel edge. y is the distance down from its top,
  // negated so that up is positive, then scaled by 64 for 26.6 fixed point. The top edge maps to 0
  // and lower points go negative, matching the clip box.
  const float x = glyph.origin_x + static_cast<float>(point.x) * layout.scale - glyph.left;
  const float y_down = layout.baseline - static_cast<float>(point.y) * layout.scale - glyph.top;
  return {std::lround(x * 64), std::lround(-y_down * 64)};
}

}  // namespace

// An unmapped character gets index 0 and is loaded like any other. A glyph whose load fails keeps
// advance 0 and is not outlined.
std::vector<RunGlyph> glyph_run(FT_Face face, std::u32string_view text) {
  std::vector<RunGlyph> run;
  run.reserve(text.size());
  std::optional<FT_UInt> previous_outlined;
  for (char32_t character : text) {
    RunGlyph glyph;
    glyph.index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, glyph.index, kOutlineLoad) == 0) {
      glyph.advance = static_cast<float>(face->glyph->metrics.horiAdvance);
      // Only an outline with at least one contour counts as visible; a space has none.
      glyph.outlined =
          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_contours > 0;
      if (glyph.outlined) FT_Outline_Get_CBox(&face->glyph->outline, &glyph.box);
    }
    if (glyph.outlined) {
      FT_Vector kern{0, 0};
      // previous_outlined carries over glyphs that are not outlined, so the pair is kerned even
      // with a space between them.
      if (previous_outlined &&
          FT_Get_Kerning(face, *previous_outlined, glyph.index, FT_KERNING_UNSCALED, &kern) == 0) {
        glyph.kerning = static_cast<float>(kern.x);
      }
      previous_outlined = glyph.index;
    }
    run.push_back(glyph);
  }
  return run;
}

TextLayout lay_out(FT_Face face, const std::vector<RunGlyph>& run, float px) {
  TextLayout layout;
  // Chosen so that ascender minus descender spans px. For example, ascender 800, descender -200
  // and px 100 give scale 0.1 and baseline 80.
  layout.scale = px / static_cast<float>(face->ascender - face->descender);
  layout.baseline = static_cast<float>(face->ascender) * layout.scale;
  for (const RunGlyph& glyph : run) {
    if (glyph.outlined) {
      // Kerning moves the caret before the glyph is placed; glyphs that are not outlined only
      // advance it.
      layout.caret += glyph.kerning * layout.scale;
      const float s = layout.scale;
      layout.glyphs.push_back({
          .index = glyph.index,
          .origin_x = layout.caret,
          .left = std::floor(layout.caret + static_cast<float>(glyph.box.xMin) * s),
          .top = std::floor(layout.baseline - static_cast<float>(glyph.box.yMax) * s),
          .right = std::ceil(layout.caret + static_cast<float>(glyph.box.xMax) * s),
          .bottom = std::ceil(layout.baseline - static_cast<float>(glyph.box.yMin) * s),
      });
    }
    layout.caret += glyph.advance * layout.scale;
  }
  return layout;
}

TextSize measure(const TextLayout& layout) {
  TextSize size;
  // The width is the advance after the last glyph, not the ink's extent.
  size.width = layout.caret > 0 ? static_cast<std::uint32_t>(layout.caret) : 0;
  float tallest = 0;
  for (const PlacedGlyph& glyph : layout.glyphs)
    tallest = std::max(tallest, glyph.bottom - glyph.top);
  // The tallest single glyph, not the union. For example, bounds 20..110 and 10..90 give 90,
  // although together they span 100.
  size.height = static_cast<std::uint32_t>(tallest);
  return size;
}

InkBox ink_box(const TextLayout& layout) {
  // front() needs a glyph; text_watermark returns before calling this when there is none.
  const PlacedGlyph& first = layout.glyphs.front();
  InkBox box{first.left, first.top, first.right, first.bottom};
  for (const PlacedGlyph& glyph : layout.glyphs) {
    box.min_x = std::min(box.min_x, glyph.left);
    box.min_y = std::min(box.min_y, glyph.top);
    box.max_x = std::max(box.max_x, glyph.right);
    box.max_y = std::max(box.max_y, glyph.bottom);
  }
  return box;
}

void draw_text(const WatermarkFont& font, const TextLayout& layout, RgbaImage& layer,
               std::int64_t x, std::int64_t y) {
  FT_Face face = font.face();
  for (const PlacedGlyph& glyph : layout.glyphs) {
    // The glyph slot holds only the last loaded glyph, so each glyph is loaded again here, and its
    // outline is rewritten in place.
    if (FT_Load_Glyph(face, glyph.index, kOutlineLoad) != 0) continue;
    FT_Outline& outline = face->glyph->outline;
    for (short i = 0; i < outline.n_points; ++i) {
      outline.points[i] = raster_point(outline.points[i], glyph, layout);
    }
    // The glyph raster's top-left corner on the layer: the draw origin plus the glyph's pixel
    // bounds.
    GlyphTarget target{&layer, x + static_cast<std::int64_t>(glyph.left),
                       y + static_cast<std::int64_t>(glyph.top)};
    FT_Raster_Params params{};
    params.source = &outline;
    // Anti-aliased coverage is delivered as spans to paint_spans instead of into a bitmap, limited
    // to clip_box.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = paint_spans;
    params.user = &target;
    // The glyph's raster: its pixel bounds, moved to the origin (y up).
    params.clip_box = {0, static_cast<FT_Pos>(glyph.top - glyph.bottom),
                       static_cast<FT_Pos>(glyph.right - glyph.left), 0};
    FT_Outline_Render(font.library(), &outline, &params);
  }
}

}  // namespace varaza::watermark
