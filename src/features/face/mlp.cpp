/*
 * Runs a perceptron stage on one box. evaluate_mlp writes one normalised vector per chosen pool
 * rectangle into the input, passes it through each layer with dense, applies a ReLU between
 * layers, and applies the logistic to the four final outputs. If the score output clears the stage
 * threshold, regress turns the other outputs into a moved square box. The two scratch buffers swap
 * roles after each hidden layer, so activations alternate between them without allocating.
 */
#include "face/mlp.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace varaza::face {
namespace {

constexpr int kLanes = 4;

// out[u] = weights[u] . in + bias[u], summed in four interleaved lanes so that the loop maps
// onto vector registers without changing its result between builds.
void dense(const MlpLayer& layer, const float* in, float* out) {
  const int n = layer.inputs;
  for (int u = 0; u < layer.outputs; ++u) {
    const float* w = layer.weights.data() + static_cast<std::ptrdiff_t>(u) * n;
    float lanes[kLanes] = {0, 0, 0, 0};
    int v = 0;
    for (; v + kLanes <= n; v += kLanes) {
      for (int k = 0; k < kLanes; ++k) lanes[k] += w[v + k] * in[v + k];
    }
    // Pairing the lanes fixes the order of the additions, so the sum does not depend on how the
    // loop is vectorised. When n is not a multiple of four, the leftover inputs are added
    // afterwards.
    float z = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; v < n; ++v) z += w[v] * in[v];
    out[u] = z + layer.biases[static_cast<std::size_t>(u)];
  }
}

float logistic(float z) { return 1.0f / (1.0f + std::exp(-z)); }

// Brackets in float, the rest in double, truncated: boxes past the left or top edge depend on it.
ScoredBox regress(const ScoredBox& box, const float* o) {
  const float width = static_cast<float>(box.width);
  const float height = static_cast<float>(box.height);
  // This reduces to 2 * o[3] * width, rounded by adding 0.5 and truncating: o[3] = 0.25 on a
  // 40-wide box gives 20, and 0.75 gives 60.
  const int size = static_cast<int>(((2 * o[3] - 1) * width + width) + 0.5);
  ScoredBox moved;
  moved.x = static_cast<int>(((2 * o[1] - 1) * width + static_cast<float>(box.x)) +
                             (box.width - size) * 0.5 + 0.5);
  moved.y = static_cast<int>(((2 * o[2] - 1) * height + static_cast<float>(box.y)) +
                             (box.height - size) * 0.5 + 0.5);
  moved.width = size;
  moved.height = size;
  moved.score = o[0];
  return moved;
}

}  // namespace

std::optional<ScoredBox> evaluate_mlp(const MlpStage& stage, const SurfMap& map,
                                      const ScoredBox& box, MlpScratch& scratch) {
  // Either buffer may hold the inputs or any layer's outputs after a swap, so both are sized to
  // the widest of them.
  std::size_t widest = stage.features.size() * kSurfFeatureLength;
  for (const MlpLayer& layer : stage.layers) widest = std::max(widest, std::size_t(layer.outputs));
  scratch.input.resize(widest);
  scratch.output.resize(widest);
  float* in = scratch.input.data();
  float* out = scratch.output.data();
  for (std::size_t f = 0; f < stage.features.size(); ++f) {
    map.feature_vector(stage.features[f], in + f * kSurfFeatureLength);
  }
  const std::size_t last = stage.layers.size() - 1;
  for (std::size_t l = 0; l < last; ++l) {
    dense(stage.layers[l], in, out);
    for (int u = 0; u < stage.layers[l].outputs; ++u) out[u] = std::max(out[u], 0.0f);
    std::swap(in, out);
  }
  dense(stage.layers[last], in, out);
  for (int u = 0; u < kRegressionOutputs; ++u) out[u] = logistic(out[u]);
  // The negated comparison also rejects a NaN score.
  if (!(out[0] > stage.threshold)) return std::nullopt;
  return regress(box, out);
}

}  // namespace varaza::face
