#include "face/merge.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace varaza::face {
namespace {

float overlap(const ScoredBox& a, const ScoredBox& b) {
  const int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (width <= 0 || height <= 0) return 0;
  const auto area = [](const ScoredBox& box) { return std::int64_t{box.width} * box.height; };
  const float inter = static_cast<float>(std::int64_t{width} * height);
  return inter / (static_cast<float>(area(a) + area(b)) - inter);
}

// Widths below 2^(c+1) fall in width class c.
std::size_t width_class(int width) {
  return static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(std::max(width, 1)))) - 1;
}
double narrowest_of_class(std::size_t c) { return static_cast<double>(std::int64_t{1} << c); }
double widest_of_class(std::size_t c) { return static_cast<double>((std::int64_t{2} << c) - 1); }

// The indices of the later boxes still free that could overlap `keeper` by more than
// `min_overlap`, ascending. An intersection over union above t > 0 needs the intersection to
// be wider than t times either box's width, and likewise for heights; the bounds below give
// each a pixel of slack against the float rounding of the exact test that follows.
void candidates_for(const std::vector<ScoredBox>& boxes, std::uint32_t keeper, float min_overlap,
                    MergeScratch& scratch) {
  const ScoredBox& k = boxes[keeper];
  const double t = min_overlap;
  const double span_x = t * k.width - 1;   // the intersection is wider than this
  const double span_y = t * k.height - 1;  // and taller than this
  const double right = k.x + k.width;
  const double bottom = k.y + k.height;
  scratch.candidates.clear();
  for (std::size_t c = 0; c < scratch.by_width.size(); ++c) {
    // A box of this class is wider than the intersection, itself wider than t times that box.
    if (widest_of_class(c) <= span_x || t * narrowest_of_class(c) - 1 >= k.width) continue;
    const auto& entries = scratch.by_width[c];
    const double from = k.x + span_x - widest_of_class(c);
    auto it = std::lower_bound(entries.begin(), entries.end(), from,
                               [](const MergeScratch::Entry& e, double x) { return e.x <= x; });
    for (; it != entries.end() && it->x < right - span_x; ++it) {
      if (it->rank <= keeper || scratch.absorbed[it->rank]) continue;
      const ScoredBox& b = boxes[it->rank];
      if (b.x + b.width > k.x + span_x && b.y < bottom - span_y && b.y + b.height > k.y + span_y) {
        scratch.candidates.push_back(it->rank);
      }
    }
  }
  std::sort(scratch.candidates.begin(), scratch.candidates.end());
}

}  // namespace

void merge_overlapping(std::vector<ScoredBox>& boxes, float min_overlap, MergeScratch& scratch) {
  const std::size_t n = boxes.size();
  scratch.order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) scratch.order[i] = i;
  std::sort(scratch.order.begin(), scratch.order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return boxes[a].score > boxes[b].score || (boxes[a].score == boxes[b].score && a < b);
  });
  auto& sorted = scratch.sorted;
  sorted.clear();
  for (std::uint32_t i : scratch.order) sorted.push_back(boxes[i]);

  for (auto& entries : scratch.by_width) entries.clear();
  for (std::uint32_t rank = 0; rank < n; ++rank) {
    const std::size_t c = width_class(sorted[rank].width);
    if (scratch.by_width.size() <= c) scratch.by_width.resize(c + 1);
    scratch.by_width[c].push_back({sorted[rank].x, rank});
  }
  for (auto& entries : scratch.by_width) {
    std::sort(entries.begin(), entries.end(),
              [](const MergeScratch::Entry& a, const MergeScratch::Entry& b) {
                return a.x < b.x || (a.x == b.x && a.rank < b.rank);
              });
  }

  scratch.absorbed.assign(n, false);
  boxes.clear();
  for (std::uint32_t rank = 0; rank < n; ++rank) {
    if (scratch.absorbed[rank]) continue;
    ScoredBox keeper = sorted[rank];
    candidates_for(sorted, rank, min_overlap, scratch);
    for (std::uint32_t later : scratch.candidates) {
      if (overlap(keeper, sorted[later]) > min_overlap) {
        scratch.absorbed[later] = true;
        keeper.score += sorted[later].score;
      }
    }
    boxes.push_back(keeper);
  }
}

}  // namespace varaza::face
