#pragma once
// Laying out, measuring and drawing a one-line text in the watermark font. One layout
// serves all three, so the drawn ink lands where the measurement said.
#include <cstdint>
#include <string_view>
#include <vector>

#include "imaging/rgba_image.hpp"
#include "watermark/font.hpp"

namespace varaza::watermark {

// One character's glyph, in font units, independent of the size.
struct RunGlyph {
  FT_UInt index = 0;  // 0 for a character the font does not map
  float advance = 0;
  bool outlined = false;  // has a visible shape; a space has none
  FT_BBox box{};          // outline bounds (outlined glyphs only)
  float kerning = 0;      // added to the caret before this glyph is placed
};

// The glyphs of `text` (Unicode scalar values in order, no shaping). An outlined glyph is
// kerned against the previous outlined glyph with the font's `kern` pair (previous, this).
std::vector<RunGlyph> glyph_run(FT_Face face, std::u32string_view text);

// An outlined glyph placed at a size.
struct PlacedGlyph {
  FT_UInt index = 0;
  float origin_x = 0;  // the caret where the glyph was placed
  // Pixel bounds: the outline's box at its position, widened outwards to whole pixels.
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct TextLayout {
  float scale = 0;                  // pixels per font unit: px spans ascender minus descender
  float baseline = 0;               // the scaled ascender: glyph origins sit this far below the top
  float caret = 0;                  // after the last glyph
  std::vector<PlacedGlyph> glyphs;  // outlined glyphs only
};

TextLayout lay_out(FT_Face face, const std::vector<RunGlyph>& run, float px);

struct TextSize {
  std::uint32_t width = 0;   // the final caret, truncated (0 when negative)
  std::uint32_t height = 0;  // the tallest glyph's pixel bounds, truncated
};
TextSize measure(const TextLayout& layout);

// The union of the glyphs' pixel bounds, relative to the layout origin.
struct InkBox {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
// Needs at least one outlined glyph.
InkBox ink_box(const TextLayout& layout);

// Draws the layout in opaque white onto `layer` with the layout origin at (x, y): each
// glyph's unhinted, anti-aliased coverage c blends every channel towards 255 by c. Pixels
// outside the layer are skipped.
void draw_text(const WatermarkFont& font, const TextLayout& layout, imaging::RgbaImage& layer,
               std::int64_t x, std::int64_t y);

}  // namespace varaza::watermark
