/*
 * Checks where place_watermark and pick_auto_offset put a watermark of a given size on a photo of
 * a given size, with offsets taken from the photo's top-left corner and the margin in pixels.
 * Fixed positions are checked against their formulas, including the negative offsets that come out
 * when the watermark is larger than the photo. The random and automatic positions take each
 * coordinate from an OffsetDraw callable. ScriptedDraws hands that callable scripted values and
 * records every range asked for, so the tests can trace which draw pick_auto_offset keeps against
 * the face boxes it is given.
 */
#include "watermark/placement.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace varaza::watermark {
namespace {

// One row of the table: the position, the photo's width and height, the watermark's width and
// height, the margin, and the offset expected for them.
struct FixedCase {
  WatermarkPosition::Value position;
  std::uint32_t w, h, ww, wh;
  std::int64_t margin;
  Offset expected;
};

// The formulas are x = m or W - ww - m and y = m or H - wh - m, with center at ((W - ww) / 2, (H -
// wh) / 2). For example, topRight on 4000 x 3000 with a 200 x 100 mark and margin 150 gives x =
// 4000 - 200 - 150 = 3650. Nothing is clamped, so a mark larger than the photo gets negative
// offsets, and center divides signed values, truncating toward zero.
TEST(PlaceWatermark, PutsTheFixedPositionsByTheirFormulas) {
  const FixedCase cases[] = {
      {WatermarkPosition::topLeft, 4000, 3000, 200, 100, 150, {150, 150}},
      {WatermarkPosition::topRight, 4000, 3000, 200, 100, 150, {3650, 150}},
      {WatermarkPosition::bottomLeft, 4000, 3000, 200, 100, 150, {150, 2750}},
      {WatermarkPosition::bottomRight, 4000, 3000, 200, 100, 150, {3650, 2750}},
      {WatermarkPosition::center, 4000, 3000, 200, 100, 150, {1900, 1450}},  // margin ignored
      {WatermarkPosition::center, 100, 100, 101, 10, 5, {0, 45}},   // -1 / 2 truncates to 0
      {WatermarkPosition::center, 100, 100, 103, 10, 5, {-1, 45}},  // -3 / 2 truncates to -1
      {WatermarkPosition::center, 101, 100, 10, 10, 5, {45, 45}},
      {WatermarkPosition::bottomRight, 100, 100, 50, 120, 10, {40, -30}},  // taller than the photo
      {WatermarkPosition::topRight, 100, 100, 500, 10, 10, {-410, 10}},
  };
  for (const FixedCase& c : cases) {
    // The empty last argument is the face list. The streamed text names the failing row, because
    // the table loop gives no case name of its own.
    EXPECT_EQ(place_watermark({c.position}, c.w, c.h, c.ww, c.wh, c.margin, {}), c.expected)
        << int(c.position) << " " << c.w << "x" << c.h << " " << c.ww << "x" << c.wh;
  }
}

TEST(PlaceWatermark, RandomStaysInsideTheMarginsOrAtTheMarginWhenItCannotFit) {
  for (int i = 0; i < 200; ++i) {
    // The draws are random, so the loop repeats them 200 times to cover their spread. The ranges
    // are [m, W - ww - m] = [20, 400 - 100 - 20] = [20, 280] for x and [20, 300 - 50 - 20] = [20,
    // 230] for y.
    const Offset fits = place_watermark({WatermarkPosition::random}, 400, 300, 100, 50, 20, {});
    EXPECT_GE(fits.x, 20);
    EXPECT_LE(fits.x, 280);
    EXPECT_GE(fits.y, 20);
    EXPECT_LE(fits.y, 230);
    // Wider than W - 2m: x is always the margin; the height still has room.
    const Offset wide = place_watermark({WatermarkPosition::random}, 400, 300, 370, 50, 20, {});
    // A width of 370 leaves 400 - 370 - 20 = 10 as the upper end, below the margin of 20, so x
    // falls back to the margin.
    EXPECT_EQ(wide.x, 20);
    EXPECT_LE(wide.y, 230);
    // "auto" without faces is "random".
    const Offset automatic =
        place_watermark({WatermarkPosition::automatic}, 400, 300, 370, 400, 20, {});
    // A 370 x 400 mark fits neither axis of the 400 x 300 photo, so both coordinates fall back to
    // the margin of 20.
    EXPECT_EQ(automatic, (Offset{20, 20}));
  }
}

// Hands out scripted draws and records the ranges asked for.
class ScriptedDraws {
 public:
  // Values are handed out in order: x then y for each draw.
  explicit ScriptedDraws(std::deque<std::int64_t> values) : values_(std::move(values)) {}
  // The returned callable captures this, so the ScriptedDraws must outlive every call that uses
  // it. Each call records the range it was asked for, even after the script has run out.
  OffsetDraw draw() {
    return [this](std::int64_t low, std::int64_t high) {
      ranges_.emplace_back(low, high);
      // Once the script is spent, every draw returns the low end of its range, which lets a test
      // run on to the draw limit without listing every value.
      const std::int64_t value = values_.empty() ? low : values_.front();
      if (!values_.empty()) values_.pop_front();
      return value;
    };
  }
  std::size_t count() const { return ranges_.size(); }
  const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges() const { return ranges_; }

 private:
  std::deque<std::int64_t> values_;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
};

// The two recorded ranges show that x is drawn before y and that both are computed inside the
// margins.
TEST(PickAutoOffset, DrawsXThenYFromTheRangesInsideTheMargins) {
  ScriptedDraws draws({33, 44});
  EXPECT_EQ(pick_auto_offset({}, 400, 300, 100, 50, 20, draws.draw()), (Offset{33, 44}));
  ASSERT_EQ(draws.count(), 2u);
  EXPECT_EQ(draws.ranges()[0], (std::pair<std::int64_t, std::int64_t>{20, 280}));
  EXPECT_EQ(draws.ranges()[1], (std::pair<std::int64_t, std::int64_t>{20, 230}));
}

// A face covering the whole photo makes every draw overlap by the full 100 x 50 = 5000, so all
// costs are equal. The 60 draws use 120 values, and the first draw, (20, 30), is kept.
TEST(PickAutoOffset, KeepsTheFirstOfEqualCostsAfterSixtyDraws) {
  const std::vector<face::FaceBox> whole_photo{{0, 0, 400, 300}};
  std::deque<std::int64_t> values;
  for (int i = 0; i < 60; ++i) values.insert(values.end(), {20 + i, 30 + i});
  ScriptedDraws draws(values);
  EXPECT_EQ(pick_auto_offset(whole_photo, 400, 300, 100, 50, 20, draws.draw()), (Offset{20, 30}));
  EXPECT_EQ(draws.count(), 120u);
}

// At (150, 150) the mark covers x 150..250 and y 150..200, which misses both faces, so the search
// stops after one draw of two values.
TEST(PickAutoOffset, AnswersAtOnceWhenADrawTouchesNoFace) {
  const std::vector<face::FaceBox> faces{{0, 0, 100, 100}, {300, 200, 50, 50}};
  ScriptedDraws first_free({150, 150});
  EXPECT_EQ(pick_auto_offset(faces, 400, 300, 100, 50, 20, first_free.draw()), (Offset{150, 150}));
  EXPECT_EQ(first_free.count(), 2u);

  // Touching at an edge is no overlap.
  ScriptedDraws edge({100, 20, 0, 0});
  // At (100, 20) the mark spans x 100..200, which meets the first face only on its right edge at x
  // = 100. The overlap is therefore zero, and the unused values 0, 0 are never drawn.
  EXPECT_EQ(pick_auto_offset(faces, 400, 300, 100, 50, 20, edge.draw()), (Offset{100, 20}));
  EXPECT_EQ(edge.count(), 2u);
}

TEST(PickAutoOffset, ReplacesTheBestOnlyWithAStrictlyCheaperDraw) {
  // Face 100 x 100 at (100, 100); watermark 100 x 50.
  const std::vector<face::FaceBox> face{{100, 100, 100, 100}};
  ScriptedDraws draws({
      150, 120,  // overlap 50 x 50 = 2500
      120, 100,  // 80 x 50 = 4000: worse
      180, 100,  // 20 x 50 = 1000: better
      20, 130,   // 20 x 50 = 1000: equal, not taken
      299, 299,  // no overlap: answered at once
  });
  // The draw (299, 299) lies beyond the face at 100..200, so it ends the search after five draws,
  // which is 10 values.
  EXPECT_EQ(pick_auto_offset(face, 500, 500, 100, 50, 20, draws.draw()), (Offset{299, 299}));
  EXPECT_EQ(draws.count(), 10u);

  // Every draw overlaps a face at the corner: after 60 draws the first cheapest wins.
  const std::vector<face::FaceBox> corner{{0, 0, 200, 200}};
  ScriptedDraws no_free({150, 120, 180, 100, 180, 130});  // then (0, 0) over and over
  // With margin 0 the spent script returns (0, 0), which overlaps the corner face by 100 x 50 =
  // 5000. (150, 120) costs 50 x 50 = 2500, and (180, 100) and (180, 130) each cost 20 x 50 = 1000.
  // The first of the two 1000s wins after all 60 draws.
  EXPECT_EQ(pick_auto_offset(corner, 500, 500, 100, 50, 0, no_free.draw()), (Offset{180, 100}));
  EXPECT_EQ(no_free.count(), 120u);
}

}  // namespace
}  // namespace varaza::watermark
