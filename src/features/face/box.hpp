#pragma once
// A candidate face window in pixels of the detector's input image.
namespace varaza::face {

struct ScoredBox {
  int x = 0;  // may be negative: regression can move a box past the left or top edge
  int y = 0;
  int width = 0;
  int height = 0;
  double score = 0;
};

}  // namespace varaza::face
