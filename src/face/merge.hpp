#pragma once
// Non-maximum suppression of overlapping candidates.
#include <vector>

#include "face/box.hpp"

namespace varaza::face {

// Sorts `boxes` by descending score, then keeps each box that no earlier keeper has absorbed.
// A keeper absorbs every later box overlapping it by more than `min_overlap` (intersection
// over union) and adds that box's score to its own. Keepers stay in the order of their own
// scores. `absorbed` is scratch, kept by the caller so that repeated calls reuse it.
void merge_overlapping(std::vector<ScoredBox>& boxes, float min_overlap, std::vector<bool>& absorbed);

}  // namespace varaza::face
