#pragma once
// The face detector's cascade model, as read from its binary form: hierarchies of classifiers
// whose stages are boosted LAB classifiers (first hierarchy) or SURF-feature MLPs (later ones).
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace varaza::face {

inline constexpr int kWindowSize = 40;     // the model is trained on 40 x 40 windows
inline constexpr int kLabCodeCount = 256;  // weights per weak learner, one per 8-bit code
inline constexpr int kLabGroup = 10;       // a window may be rejected after each group of learners
inline constexpr int kLabBlock = 9;        // a LAB code compares the 3 x 3 cells of a 9 x 9 block
inline constexpr int kLabMaxOffset = kWindowSize - kLabBlock;  // the block stays in the window
inline constexpr int kRegressionOutputs = 4;                   // score, x offset, y offset, size
inline constexpr int kSurfPoolSize = 56;       // rectangles a SURF stage may pick its features from
inline constexpr int kSurfFeatureLength = 32;  // 2 x 2 cells of 8 gradient channels

struct LabPoint {
  int x = 0;
  int y = 0;
};

// Boosted classifier: each weak learner reads one LAB code and adds its weight for it.
struct LabStage {
  std::vector<LabPoint> points;   // top-left of each learner's block, relative to the window
  std::vector<float> thresholds;  // one per learner; only the last of each group is consulted
  std::vector<float> weights;     // kLabCodeCount per learner, learner after learner

  int learner_count() const { return static_cast<int>(points.size()); }
};

struct MlpLayer {
  int inputs = 0;
  int outputs = 0;
  std::vector<float> weights;  // outputs x inputs, the weights of one output unit together
  std::vector<float> biases;   // one per output unit
};

// Perceptron over normalised SURF feature vectors; its last layer gives score and box offsets.
struct MlpStage {
  std::vector<int> features;  // 0-based indices into the SURF feature pool
  float threshold = 0;        // a window is kept when its score output is above this
  std::vector<MlpLayer> layers;
};

using Stage = std::variant<LabStage, MlpStage>;

struct Classifier {
  std::vector<Stage> stages;
  std::vector<int> sources;  // classifiers of the previous hierarchy feeding this one, in order
};

struct Hierarchy {
  std::vector<Classifier> classifiers;
};

struct FaceModel {
  std::vector<Hierarchy> hierarchies;
};

// Reads a model that must fill `bytes` exactly. Anything malformed, or any shape the detector
// cannot run, throws std::logic_error: the model is embedded, so this is an internal fault.
FaceModel read_face_model(std::span<const unsigned char> bytes);

// The model embedded in the program.
FaceModel read_embedded_face_model();

}  // namespace varaza::face
