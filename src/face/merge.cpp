/*
 * Merges overlapping scored boxes greedily in order of score, using intersection over union on
 * integer pixel boxes.
 */
#include "face/merge.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace varaza::face {
namespace {

float overlap(const ScoredBox& a, const ScoredBox& b) {
  const int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  // Negative or zero extents mean the boxes do not intersect, including boxes that only touch at
  // an edge.
  const int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (width <= 0 || height <= 0) return 0;
  const auto area = [](const ScoredBox& box) { return std::int64_t{box.width} * box.height; };
  const float inter = static_cast<float>(std::int64_t{width} * height);
  // For example, two 10 x 10 boxes offset by 5 in x give an intersection of 50 and a union of 150,
  // so the overlap is 0.333. The areas are computed in 64 bits so large boxes cannot overflow.
  return inter / (static_cast<float>(area(a) + area(b)) - inter);
}

}  // namespace

void merge_overlapping(std::vector<ScoredBox>& boxes, float min_overlap, std::vector<bool>& absorbed) {
  // A stable sort keeps equal scores in input order, which decides which of two equal boxes
  // becomes the keeper.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const ScoredBox& a, const ScoredBox& b) { return a.score > b.score; });
  const std::size_t n = boxes.size();
  absorbed.assign(n, false);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (absorbed[i]) continue;
    // The keeper is a copy, so its geometry never changes while it absorbs boxes. Only its score
    // grows.
    ScoredBox keeper = boxes[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!absorbed[j] && overlap(keeper, boxes[j]) > min_overlap) {
        absorbed[j] = true;
        keeper.score += boxes[j].score;
      }
    }
    // Compaction happens in place: kept never exceeds i, so this write never overwrites a box that
    // the loops have yet to read.
    boxes[kept++] = keeper;
  }
  boxes.resize(kept);
}

}  // namespace varaza::face
