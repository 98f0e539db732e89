#pragma once
// Non-maximum suppression of overlapping candidates.
#include <cstdint>
#include <vector>

#include "face/box.hpp"

namespace varaza::face {

// Buffers of a merge, kept by the caller so that repeated merges reuse them.
struct MergeScratch {
  struct Entry {
    int x;
    std::uint32_t rank;
  };
  std::vector<std::uint32_t> order;
  std::vector<ScoredBox> sorted;
  std::vector<bool> absorbed;
  std::vector<std::vector<Entry>> by_width;  // boxes by width class, each sorted by left edge
  std::vector<std::uint32_t> candidates;
};

// Sorts `boxes` by descending score (equal scores keep their order), then keeps each box that
// no earlier keeper has absorbed. A keeper absorbs every later box overlapping it by more than
// `min_overlap` (intersection over union, not negative) and adds that box's score to its own.
// Keepers stay in the order of their own scores.
void merge_overlapping(std::vector<ScoredBox>& boxes, float min_overlap, MergeScratch& scratch);

}  // namespace varaza::face
