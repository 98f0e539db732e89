// The indexed merge against the plain quadratic walk it must equal, on crowded random boxes.
#include "face/merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace varaza::face {
namespace {

// Intersection over union, 0 when boxes are disjoint or only touch; two 10 x 10 boxes offset by 5
// in x share 50, union 150, giving 1/3.
float plain_overlap(const ScoredBox& a, const ScoredBox& b) {
  const int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (width <= 0 || height <= 0) return 0;
  const float inter = static_cast<float>(width * height);
  return inter / (static_cast<float>(a.width * a.height + b.width * b.height) - inter);
}

// The reference rule: a stable sort puts higher scores first and keeps ties in input order; each
// box not yet absorbed absorbs every later box overlapping it by strictly more than min_overlap.
// The keeper keeps its own geometry and only gains the absorbed scores.
std::vector<ScoredBox> plain_merge(std::vector<ScoredBox> boxes, float min_overlap) {
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const ScoredBox& a, const ScoredBox& b) { return a.score > b.score; });
  std::vector<bool> absorbed(boxes.size());
  std::vector<ScoredBox> kept;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (absorbed[i]) continue;
    ScoredBox keeper = boxes[i];
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      if (!absorbed[j] && plain_overlap(keeper, boxes[j]) > min_overlap) {
        absorbed[j] = true;
        keeper.score += boxes[j].score;
      }
    }
    kept.push_back(keeper);
  }
  return kept;
}

TEST(FaceMerge, EqualsTheQuadraticWalk) {
  // A fixed seed makes every run check the same box sets.
  std::mt19937 random(7);
  for (const float min_overlap : {0.0f, 0.3f, 0.8f}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<ScoredBox> boxes;
      for (int i = 0; i < 400; ++i) {
        // Few positions, sizes and scores, so that boxes coincide, touch and tie.
        const int size = 2 + static_cast<int>(random() % 90);
        // About a quarter of the boxes get an independent height, so non-square overlaps are
        // covered too.
        const int height = random() % 4 == 0 ? 1 + static_cast<int>(random() % 120) : size;
        // Positions on a grid of step 3 and scores of k/7 with k below 50 make exact coincidences,
        // touching edges and tied scores frequent.
        boxes.push_back({static_cast<int>(random() % 60) * 3 - 40,
                         static_cast<int>(random() % 60) * 3 - 40, size, height,
                         static_cast<double>(random() % 50) / 7});
      }
      const std::vector<ScoredBox> expected = plain_merge(boxes, min_overlap);
      MergeScratch scratch;
      // Merges in place, so the vector afterwards must equal the reference list in order.
      merge_overlapping(boxes, min_overlap, scratch);
      ASSERT_EQ(boxes.size(), expected.size()) << min_overlap << " " << round;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(std::tie(boxes[i].x, boxes[i].y, boxes[i].width, boxes[i].height, boxes[i].score),
                  std::tie(expected[i].x, expected[i].y, expected[i].width, expected[i].height,
                           expected[i].score))
            << min_overlap << " " << round << " " << i;
      }
    }
  }
}

TEST(FaceMerge, AbsorbsOnlyAboveTheOverlapAndKeepsKeepersInTheirOwnOrder) {
  // b overlaps a by exactly 0.5 (not absorbed at 0.5), c lies inside a by more; d ties with c.
  std::vector<ScoredBox> boxes{{0, 0, 10, 10, 0.9},
                               {0, 0, 10, 5, 0.8},
                               {1, 1, 9, 9, 0.7},
                               {50, 50, 10, 10, 0.7},
                               {51, 51, 10, 10, 2.0}};
  MergeScratch scratch;
  merge_overlapping(boxes, 0.5f, scratch);
  // Sorted by score, the box at 51 (2.0) absorbs the one at 50: intersection 81, union 119, about
  // 0.68. The first box absorbs c at 81/100 = 0.81, but b is kept at exactly 50/100.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].x, 51);
  EXPECT_DOUBLE_EQ(boxes[0].score, 2.7);
  EXPECT_EQ(boxes[1].width, 10);
  EXPECT_DOUBLE_EQ(boxes[1].score, 0.9 + 0.7);
  EXPECT_EQ(boxes[2].height, 5);
  EXPECT_DOUBLE_EQ(boxes[2].score, 0.8);
}

}  // namespace
}  // namespace varaza::face
