/*
 * Parses the cascade model from little-endian 32-bit words. read_face_model reads hierarchy and
 * classifier counts, and read_classifier reads each classifier's stages (tagged 0 for LAB, 1 for
 * MLP) and its source indices. require_runnable then checks the shapes the detector relies on.
 * FieldReader keeps one cursor over the bytes, so fields must be read in exactly this order. Each
 * count is bounded by the bytes left before anything is sized by it, and any failed check throws
 * through malformed.
 */
#include "face/model.hpp"

#include <bit>
#include <cstddef>
#include <stdexcept>

#include "embedded/embedded.hpp"

VARAZA_DECLARE_EMBEDDED(seeta_fd_model)

namespace varaza::face {
namespace {

[[noreturn]] void malformed() {
  throw std::logic_error("embedded face model bytes should always be well-formed");
}

void require(bool condition) {
  if (!condition) malformed();
}

// Little-endian 32-bit fields, bounds-checked; counts are checked against the bytes left before
// anything is allocated for them.
class FieldReader {
 public:
  explicit FieldReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::int32_t integer() { return static_cast<std::int32_t>(word()); }
  float real() { return std::bit_cast<float>(word()); }

  // A count of `item_bytes`-sized records that must be positive and fit in what is left.
  int count(std::size_t item_bytes) {
    const std::int32_t value = integer();
    // Dividing what is left by the record size, instead of multiplying the count, cannot overflow.
    // For example, with 40 bytes left and 8-byte records, at most 5 records pass.
    require(value > 0 && static_cast<std::size_t>(value) <= left() / item_bytes);
    return value;
  }

  std::vector<float> reals(std::size_t n) {
    require(n <= left() / 4);
    std::vector<float> values(n);
    for (float& value : values) value = real();
    return values;
  }

  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::uint32_t word() {
    require(left() >= 4);
    const unsigned char* p = bytes_.data() + at_;
    at_ += 4;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }

  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;
};

LabStage read_lab(FieldReader& in) {
  // A learner takes two point words, one threshold and kLabCodeCount weights, so the count is
  // bounded by that total, even though those fields arrive in three separate runs.
  const int learners = in.count(4 * (2 + 1 + kLabCodeCount));
  require(learners % kLabGroup == 0);
  // The stored value is the largest code, so it must be 255.
  require(in.integer() + 1 == kLabCodeCount);
  LabStage stage;
  stage.points.resize(static_cast<std::size_t>(learners));
  for (LabPoint& point : stage.points) {
    point.x = in.integer();
    point.y = in.integer();
    require(point.x >= 0 && point.x <= kLabMaxOffset && point.y >= 0 && point.y <= kLabMaxOffset);
  }
  stage.thresholds = in.reals(static_cast<std::size_t>(learners));
  stage.weights = in.reals(static_cast<std::size_t>(learners) * kLabCodeCount);
  return stage;
}

MlpStage read_mlp(FieldReader& in) {
  const int layer_count = in.count(4);
  // The count includes the input layer, so layer_count layers give layer_count - 1 weight
  // matrices, and at least one is required.
  require(layer_count >= 2);
  const int feature_count = in.count(4);
  MlpStage stage;
  stage.features.resize(static_cast<std::size_t>(feature_count));
  for (int& feature : stage.features) {
    const std::int32_t id = in.integer();
    require(id >= 1 && id <= kSurfPoolSize);
    // Pool ids are stored 1-based; the stage keeps them 0-based for indexing the pool.
    feature = id - 1;
  }
  stage.threshold = in.real();
  int inputs = in.count(4);
  // The first size is the input layer's and must match one kSurfFeatureLength vector per chosen
  // feature; for example, 3 features give 96 inputs.
  require(inputs == feature_count * kSurfFeatureLength);
  for (int l = 1; l < layer_count; ++l) {
    MlpLayer layer;
    layer.inputs = inputs;
    layer.outputs = in.count(4);
    layer.weights =
        in.reals(static_cast<std::size_t>(layer.outputs) * static_cast<std::size_t>(inputs));
    layer.biases = in.reals(static_cast<std::size_t>(layer.outputs));
    inputs = layer.outputs;
    stage.layers.push_back(std::move(layer));
  }
  // The last layer must give exactly the score, x, y and size outputs.
  require(inputs == kRegressionOutputs);
  return stage;
}

Stage read_stage(FieldReader& in) {
  switch (in.integer()) {
    case 0: return read_lab(in);
    case 1: return read_mlp(in);
    // malformed never returns, so no value is needed after the switch.
    default: malformed();
  }
}

Classifier read_classifier(FieldReader& in, std::size_t previous_classifiers) {
  Classifier classifier;
  const int stage_count = in.count(4);
  for (int s = 0; s < stage_count; ++s) classifier.stages.push_back(read_stage(in));
  // A source count of zero or below leaves sources empty, which require_runnable rejects outside
  // the first hierarchy.
  const std::int32_t source_count = in.integer();
  if (source_count > 0) {
    require(static_cast<std::size_t>(source_count) <= in.left() / 4);
    classifier.sources.resize(static_cast<std::size_t>(source_count));
    for (int& source : classifier.sources) {
      source = in.integer();
      // Sources index the previous hierarchy's classifiers. In the first hierarchy that count is
      // 0, so any source fails there.
      require(source >= 0 && static_cast<std::size_t>(source) < previous_classifiers);
    }
  }
  return classifier;
}

// The detector slides windows through the first hierarchy only, runs patches through the later
// ones, and reports the one list the last hierarchy gives.
void require_runnable(const FaceModel& model) {
  const auto& hierarchies = model.hierarchies;
  // hierarchies is not empty here, because count() requires at least one hierarchy.
  for (const Classifier& classifier : hierarchies.front().classifiers) {
    require(classifier.stages.size() == 1 &&
            std::holds_alternative<LabStage>(classifier.stages[0]));
  }
  for (std::size_t h = 1; h < hierarchies.size(); ++h) {
    for (const Classifier& classifier : hierarchies[h].classifiers) {
      require(!classifier.sources.empty());
      for (const Stage& stage : classifier.stages) require(std::holds_alternative<MlpStage>(stage));
    }
  }
  require(hierarchies.size() >= 2 && hierarchies.back().classifiers.size() == 1);
}

}  // namespace

FaceModel read_face_model(std::span<const unsigned char> bytes) {
  FieldReader in(bytes);
  FaceModel model;
  const int hierarchy_count = in.count(4);
  std::size_t previous_classifiers = 0;
  for (int h = 0; h < hierarchy_count; ++h) {
    Hierarchy hierarchy;
    const int classifier_count = in.count(4);
    for (int c = 0; c < classifier_count; ++c) {
      hierarchy.classifiers.push_back(read_classifier(in, previous_classifiers));
    }
    // This is set only after the whole hierarchy is read, so sources always refer exactly one
    // hierarchy back.
    previous_classifiers = hierarchy.classifiers.size();
    model.hierarchies.push_back(std::move(hierarchy));
  }
  // Trailing bytes are rejected as well as missing ones.
  require(in.left() == 0);
  require_runnable(model);
  return model;
}

FaceModel read_embedded_face_model() { return read_face_model(seeta_fd_model_bytes()); }

}  // namespace varaza::face
