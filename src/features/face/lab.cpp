/*
 * Computes local binary codes over 3 x 3 cell sums, scores rows of sliding windows against a
 * boosted LAB stage, and measures a window's contrast. compute_lab_codes fills one code per
 * position of a level. plan_learner_offsets turns a stage's points into offsets into those codes
 * at the level's stride. score_row adds each learner's weight for the code at its offset and drops
 * windows group by group.
 */
#include "face/lab.hpp"

#include <cmath>
#include <cstddef>

namespace varaza::face {
namespace {

constexpr int kCell = 3;

// Sums of the 3 x 3 cells whose top-left pixel lies in row `y` of `level`.
void cell_row(GreyView level, int y, std::uint16_t* cells) {
  const std::uint8_t* r0 = level.pixels + static_cast<std::ptrdiff_t>(y) * level.width;
  const std::uint8_t* r1 = r0 + level.width;
  const std::uint8_t* r2 = r1 + level.width;
  const int width = level.width - kCell + 1;
  for (int x = 0; x < width; ++x) {
    // Cells overlap, one per pixel column; nine bytes sum to at most 2295, which fits in uint16.
    cells[x] = static_cast<std::uint16_t>(r0[x] + r0[x + 1] + r0[x + 2] + r1[x] + r1[x + 1] +
                                          r1[x + 2] + r2[x] + r2[x + 1] + r2[x + 2]);
  }
}

}  // namespace

void compute_lab_codes(GreyView level, int row_begin, int row_end, std::uint8_t* codes,
                       std::vector<std::uint16_t>& cells) {
  const int cell_width = level.width - kCell + 1;
  // A code at row y compares cells starting at rows y, y + 3 and y + 6, each spanning three pixel
  // rows, so a band needs six cell rows beyond its own.
  const int cell_rows = row_end - row_begin + 2 * kCell;
  cells.resize(static_cast<std::size_t>(cell_rows) * cell_width);
  for (int r = 0; r < cell_rows; ++r) {
    cell_row(level, row_begin + r, cells.data() + static_cast<std::ptrdiff_t>(r) * cell_width);
  }
  const int code_width = level.width - kLabBlock + 1;
  for (int y = row_begin; y < row_end; ++y) {
    const std::uint16_t* top =
        cells.data() + static_cast<std::ptrdiff_t>(y - row_begin) * cell_width;
    const std::uint16_t* middle = top + kCell * cell_width;
    const std::uint16_t* bottom = middle + kCell * cell_width;
    std::uint8_t* out = codes + static_cast<std::ptrdiff_t>(y) * level.width;
    for (int x = 0; x < code_width; ++x) {
      const std::uint16_t centre = middle[x + 3];
      // Each bit is set when the centre cell's sum is at least a neighbour's, row by row from the
      // top-left (bit 7) to the bottom-right (bit 0); a flat area gives 255.
      out[x] = static_cast<std::uint8_t>(
          (centre >= top[x]) << 7 | (centre >= top[x + 3]) << 6 | (centre >= top[x + 6]) << 5 |
          (centre >= middle[x]) << 4 | (centre >= middle[x + 6]) << 3 | (centre >= bottom[x]) << 2 |
          (centre >= bottom[x + 3]) << 1 | (centre >= bottom[x + 6]));
    }
  }
}

void plan_learner_offsets(const LabStage& stage, int stride, std::vector<int>& offsets) {
  offsets.clear();
  for (const LabPoint& point : stage.points) offsets.push_back(point.y * stride + point.x);
}

void score_row(const LabStage& stage, const int* offsets, const std::uint8_t* codes, int windows,
               int step, RowScores& scores) {
  auto& passed = scores.passed;
  passed.resize(static_cast<std::size_t>(windows));
  // Every window starts alive with a zero sum and reads codes k * step bytes along the row;
  // scoring stops early once no window is left.
  for (int k = 0; k < windows; ++k)
    passed[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(k);
  scores.sums.assign(static_cast<std::size_t>(windows), 0.0f);
  float* sums = scores.sums.data();
  const int learners = stage.learner_count();
  for (int group_end = kLabGroup; group_end <= learners && !passed.empty();
       group_end += kLabGroup) {
    for (int i = group_end - kLabGroup; i < group_end; ++i) {
      const float* weights = stage.weights.data() + static_cast<std::ptrdiff_t>(i) * kLabCodeCount;
      const std::uint8_t* at = codes + offsets[i];
      for (const std::uint32_t k : passed) sums[k] += weights[at[k * step]];
    }
    // Keeps the windows at or above the threshold without a branch that guesses wrong.
    const float threshold = stage.thresholds[static_cast<std::size_t>(group_end - 1)];
    std::size_t kept = 0;
    // Each index is written at position kept, and kept advances only when the window passes, so
    // the list is compacted in place.
    for (const std::uint32_t k : passed) {
      passed[kept] = k;
      kept += sums[k] >= threshold ? 1 : 0;
    }
    passed.resize(kept);
  }
}

bool has_contrast(GreyView level, int x, int y) {
  std::int64_t sum = 0;
  std::int64_t squares = 0;
  for (int row = y; row < y + kWindowSize; ++row) {
    const std::uint8_t* p = level.pixels + static_cast<std::ptrdiff_t>(row) * level.width + x;
    for (int i = 0; i < kWindowSize; ++i) {
      sum += p[i];
      squares += p[i] * p[i];
    }
  }
  constexpr double kPixels = kWindowSize * kWindowSize;
  const double mean = static_cast<double>(sum) / kPixels;
  const double second_moment = static_cast<double>(squares) / kPixels;
  // The standard deviation comes from E[x²] - mean². A window half 0 and half 20 has mean 10,
  // second moment 200 and deviation exactly 10, so it is refused.
  return std::sqrt(second_moment - mean * mean) > 10;
}

}  // namespace varaza::face
