#pragma once
// LAB features (8-bit codes comparing a 3 x 3 cell with its 8 neighbour cells) and the boosted
// stages that score sliding windows with them.
#include <cstdint>
#include <vector>

#include "face/grey_view.hpp"
#include "face/model.hpp"

namespace varaza::face {

// Codes of rows [row_begin, row_end) of `level` (rows up to height - 9) into `codes`, which
// holds level.width bytes a row (columns up to width - 9 are set). `cells` is scratch.
void compute_lab_codes(GreyView level, int row_begin, int row_end, std::uint8_t* codes,
                       std::vector<std::uint16_t>& cells);

// Where each learner of `stage` reads, as offsets into a code map `stride` bytes a row.
void plan_learner_offsets(const LabStage& stage, int stride, std::vector<int>& offsets);

// The windows of one row scored by one stage, learner after learner across the whole row so
// that no window waits for another's sum.
struct RowScores {
  std::vector<std::uint32_t> passed;  // windows (by index in the row) that passed every group
  std::vector<float> sums;            // by window index: the sum over all learners
};

// Scores the `windows` windows of a row whose codes start at `codes`, `step` codes apart. A
// window drops out when its running sum falls below a group threshold.
void score_row(const LabStage& stage, const int* offsets, const std::uint8_t* codes, int windows,
               int step, RowScores& scores);

// Flat windows are never faces: the standard deviation of the 40 x 40 window at (x, y) must
// exceed 10.
bool has_contrast(GreyView level, int x, int y);

}  // namespace varaza::face
