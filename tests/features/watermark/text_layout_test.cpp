/*
 * Checks the watermark text pipeline on the embedded font. glyph_run maps UTF-32 text to glyphs
 * with their pair kerning, lay_out places those glyphs at a pixel size with whole-pixel ink
 * bounds, measure and ink_box report the extents, and draw_text renders coverage into an RGBA
 * layer. Each test loads a fresh font through the fixture and works on its FreeType face, so the
 * order is load, run, lay out, then measure or draw.
 */
#include "watermark/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varaza::watermark {
namespace {

// SetUp stops the test if the embedded font fails to load. font_ is an optional so that it can be
// filled only after the load succeeds, and face() may be used only once SetUp has passed.
class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = WatermarkFont::load_embedded();
    ASSERT_TRUE(loaded) << loaded.error();
    font_.emplace(std::move(*loaded));
  }
  FT_Face face() const { return font_->face(); }
  std::optional<WatermarkFont> font_;
};

TEST_F(TextLayoutTest, TheEmbeddedFontHasTheExpectedMetrics) {
  EXPECT_EQ(face()->units_per_EM, 2048);
  EXPECT_EQ(face()->ascender, 1901);
  EXPECT_EQ(face()->descender, -483);
  EXPECT_STREQ(face()->family_name, "DejaVu Sans");
  EXPECT_STREQ(face()->style_name, "Bold");
}

TEST_F(TextLayoutTest, KernsEachOutlinedGlyphAgainstThePreviousOneInReadingOrder) {
  // The font kerns T then o by -272 units and o then T by nothing.
  const auto to = glyph_run(face(), U"To");
  // The kerning of a pair is stored on its second glyph, so the first glyph of a run always has 0.
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[0].kerning, 0);
  EXPECT_EQ(to[1].kerning, -272);
  EXPECT_EQ(glyph_run(face(), U"oT")[1].kerning, 0);

  // At 2384 px one font unit is one pixel: o is placed after T's advance minus the kern.
  const TextLayout layout = lay_out(face(), to, 2384);
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(layout.scale, 1);
  EXPECT_FLOAT_EQ(layout.glyphs[0].origin_x, 0);
  // The second glyph starts at the first one's advance plus the kern, here minus 272 units, which
  // at scale 1 are pixels.
  EXPECT_FLOAT_EQ(layout.glyphs[1].origin_x, to[0].advance - 272);
  EXPECT_FLOAT_EQ(layout.caret, to[0].advance - 272 + to[1].advance);
  // measure truncates the caret's position to a whole width.
  EXPECT_EQ(measure(layout).width, static_cast<std::uint32_t>(to[0].advance - 272 + to[1].advance));
}

TEST_F(TextLayoutTest, SpacesAdvanceButHaveNoInkAndUnmappedCharactersTakeGlyphZero) {
  const auto spaces = glyph_run(face(), U"   ");
  const TextLayout layout = lay_out(face(), spaces, 100);
  // Spaces have no outline, so no glyph is placed. The caret still moves, which gives a positive
  // width with a height of 0.
  EXPECT_TRUE(layout.glyphs.empty());
  EXPECT_GT(measure(layout).width, 0u);
  EXPECT_EQ(measure(layout).height, 0u);

  // U+10FFFD is a private-use code point the font does not map, so the glyph index it gets is 0.
  const auto unmapped = glyph_run(face(), U"\U0010FFFD");
  ASSERT_EQ(unmapped.size(), 1u);
  EXPECT_EQ(unmapped[0].index, 0u);
}

TEST_F(TextLayoutTest, PixelBoundsAreTheOutlineBoxWidenedToWholePixels) {
  const TextLayout layout = lay_out(face(), glyph_run(face(), U"H"), 100);
  ASSERT_EQ(layout.glyphs.size(), 1u);
  const PlacedGlyph& h = layout.glyphs[0];
  // The edges must be whole numbers, with the outline box rounded out to pixel boundaries.
  for (float edge : {h.left, h.top, h.right, h.bottom}) EXPECT_EQ(edge, std::floor(edge));
  // A capital sits on the baseline, about 0.73 em tall.
  EXPECT_NEAR(h.bottom, layout.baseline, 1.0f);
  EXPECT_EQ(measure(layout).height, static_cast<std::uint32_t>(h.bottom - h.top));
  // At 100 px the scale is 100 / 2384, about 0.042, so a 1493-unit capital is about 62.6 px tall.
  // The 2 px allowance absorbs the rounding outward.
  EXPECT_NEAR(h.bottom - h.top, 1493 * layout.scale, 2.0f);
}

TEST_F(TextLayoutTest, DrawsWhiteCoverageInsideTheInkBoxOnly) {
  const TextLayout layout = lay_out(face(), glyph_run(face(), U"Hi"), 40);
  const InkBox ink = ink_box(layout);
  // The layer is the ink box plus 2 px on every side, and the origin is shifted so that the ink
  // starts at (2, 2). Any pixel drawn into the padding shows up as ink outside the box.
  auto layer = imaging::RgbaImage::blank(static_cast<std::uint32_t>(ink.max_x - ink.min_x) + 4,
                                         static_cast<std::uint32_t>(ink.max_y - ink.min_y) + 4);
  const auto origin_x = static_cast<std::int64_t>(2 - ink.min_x);
  const auto origin_y = static_cast<std::int64_t>(2 - ink.min_y);
  draw_text(*font_, layout, layer, origin_x, origin_y);
  int full = 0;
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      const std::uint8_t* p = layer.at(x, y);
      // Colour and alpha are the coverage on a fresh layer.
      EXPECT_EQ(p[0], p[3]);
      EXPECT_EQ(p[1], p[3]);
      if (p[3] == 0) continue;
      // Counts pixels of full coverage, as opposed to partly covered edge pixels.
      full += p[3] == 255;
      EXPECT_GE(x, 2u);
      EXPECT_GE(y, 2u);
      EXPECT_LT(x, layer.width - 2);
      EXPECT_LT(y, layer.height - 2);
    }
  }
  EXPECT_GT(full, 100);  // the stems of a bold H are solid
}

TEST(WatermarkFontLoading, ReportsFreeTypesErrorForBytesThatAreNoFont) {
  // 4096 bytes of 'x' carry no font signature, and the error text is FreeType's own message for an
  // unknown format.
  const std::vector<unsigned char> garbage(4096, 'x');
  auto font = WatermarkFont::load(garbage);
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error(), "unknown file format");
}

}  // namespace
}  // namespace varaza::watermark
