#pragma once
// The perceptron stages of the funnel and their box regression.
#include <optional>
#include <vector>

#include "face/box.hpp"
#include "face/model.hpp"
#include "face/surf.hpp"

namespace varaza::face {

// Activations of one evaluation; kept by the caller so that evaluations reuse them.
struct MlpScratch {
  std::vector<float> input;
  std::vector<float> output;
};

// Scores `box` by `stage` on the SURF map of its patch. Above the stage's threshold the
// answer is the regressed box (grown or shrunk by up to 2x about its centre, then moved by up
// to its size) carrying the score output; otherwise none.
std::optional<ScoredBox> evaluate_mlp(const MlpStage& stage, const SurfMap& map,
                                      const ScoredBox& box, MlpScratch& scratch);

}  // namespace varaza::face
