#pragma once
// Bilinear resampling that anchors the left and top edges (no half-pixel offset) and does not
// clamp its weights, so enlargements extrapolate at the far edges; each result is truncated
// and wrapped to 8 bits. Pyramid levels and the later stages' patches are made this way, and
// the detector's answers depend on these exact bytes.
#include <cstdint>
#include <vector>

#include "face/box.hpp"
#include "face/grey_view.hpp"
#include "face/model.hpp"

namespace varaza::face {

// Where each destination position samples along one axis: the first of two source positions
// and the weight of the second.
struct ResampleAxis {
  std::vector<int> first;
  std::vector<double> weight;

  // Needs source >= 2 and destination >= 1.
  void plan(int source, int destination);
  int size() const { return static_cast<int>(first.size()); }
};

// Rows [row_begin, row_end) of `source` resampled along `xs` and `ys` into `destination`
// (xs.size() bytes a row); `rows` is scratch.
void resample_rows(GreyView source, const ResampleAxis& xs, const ResampleAxis& ys, int row_begin,
                   int row_end, std::uint8_t* destination, std::vector<double>& rows);

inline constexpr int kPatchPixels = kWindowSize * kWindowSize;

struct PatchScratch {
  ResampleAxis xs;
  ResampleAxis ys;
  std::vector<double> rows;
};

// The box's pixels, black outside the image, resampled to 40 x 40 into `patch`. The box must
// be at least 2 x 2.
void cut_patch(GreyView image, const ScoredBox& box, PatchScratch& scratch, std::uint8_t* patch);

}  // namespace varaza::face
