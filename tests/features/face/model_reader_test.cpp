// The model reader against the known make-up of the embedded model, and its refusal of
// damaged copies of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "embedded/embedded.hpp"
#include "face/model.hpp"

// Declared so the raw embedded model bytes can be fetched for the damage tests below.
VARAZA_DECLARE_EMBEDDED(seeta_fd_model)

namespace varaza::face {
namespace {

// The sums are of float values gathered in double, so they match the stored check values only to
// this tolerance.
constexpr double kSumTolerance = 5e-6;

// The 0.0 initial value makes accumulate add in double; a float start would lose precision over
// tens of thousands of weights.
double sum(const std::vector<float>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0);
}

// Read once and shared, so every test sees the same parsed model.
const FaceModel& model() {
  static const FaceModel read = read_embedded_face_model();
  return read;
}

// std::get throws if the first stage of that first-hierarchy classifier is not a LAB stage, which
// fails the test.
const LabStage& lab(std::size_t view) {
  return std::get<LabStage>(model().hierarchies[0].classifiers[view].stages[0]);
}

const MlpStage& mlp(std::size_t hierarchy, std::size_t stage) {
  return std::get<MlpStage>(model().hierarchies[hierarchy].classifiers[0].stages[stage]);
}

// The expected shape is three classifiers, then one, then one: the middle one reads all three
// earlier outputs, the last reads only output 0, and the first hierarchy has no sources.
TEST(FaceModelReader, ReadsTheFunnelShape) {
  const auto& hierarchies = model().hierarchies;
  ASSERT_EQ(hierarchies.size(), 3u);
  ASSERT_EQ(hierarchies[0].classifiers.size(), 3u);
  ASSERT_EQ(hierarchies[1].classifiers.size(), 1u);
  ASSERT_EQ(hierarchies[2].classifiers.size(), 1u);
  EXPECT_EQ(hierarchies[1].classifiers[0].stages.size(), 2u);
  EXPECT_EQ(hierarchies[1].classifiers[0].sources, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(hierarchies[2].classifiers[0].sources, (std::vector<int>{0}));
  for (const Classifier& classifier : hierarchies[0].classifiers)
    EXPECT_TRUE(classifier.sources.empty());

  struct Expected {
    std::size_t hierarchy, stage;
    std::vector<int> features;  // 1-based, as the file has them
    std::vector<int> widths;    // input, then each layer's outputs
  };
  const Expected perceptrons[] = {
      {1, 0, {1, 42, 44, 51}, {128, 20, 4}},
      {1, 1, {3, 8, 9, 20, 42, 43, 50, 54}, {256, 40, 4}},
      {2, 0, {1, 3, 4, 5, 10, 12, 13, 20, 22, 30, 36, 40, 43, 44, 50, 52}, {512, 256, 128, 64, 4}},
  };
  for (const Expected& expected : perceptrons) {
    const MlpStage& stage = mlp(expected.hierarchy, expected.stage);
    std::vector<int> ids;
    // Feature ids are stored 0-based, so 1 is added to compare with the file's 1-based ids.
    for (int feature : stage.features) ids.push_back(feature + 1);
    EXPECT_EQ(ids, expected.features);
    EXPECT_EQ(stage.threshold, 0.5f);
    // The input width is 32 per feature: 4 features give 128, 8 give 256 and 16 give 512.
    std::vector<int> widths{stage.layers.front().inputs};
    for (const MlpLayer& layer : stage.layers) widths.push_back(layer.outputs);
    EXPECT_EQ(widths, expected.widths);
  }
}

TEST(FaceModelReader, GivesTheCheckValuesOfEveryLabStage) {
  struct Expected {
    int sum_x, sum_y;
    double thresholds, weights, first_weight;
  };
  const Expected views[] = {
      {2369, 2319, 32.128905, -3830.211411, -0.4840165674686432},
      {2530, 2251, -142.773503, -3618.331422, -0.4161432981491089},
      {2032, 2280, -143.359396, -3686.703110, -0.4025411903858185},
  };
  for (std::size_t v = 0; v < 3; ++v) {
    const LabStage& stage = lab(v);
    // 150 learners with 256 weights each make 38400 weights per stage.
    ASSERT_EQ(stage.learner_count(), 150);
    ASSERT_EQ(stage.weights.size(), 150u * 256u);
    int sum_x = 0, sum_y = 0;
    for (const LabPoint& point : stage.points) {
      sum_x += point.x;
      sum_y += point.y;
    }
    EXPECT_EQ(sum_x, views[v].sum_x) << v;
    EXPECT_EQ(sum_y, views[v].sum_y) << v;
    EXPECT_NEAR(sum(stage.thresholds), views[v].thresholds, kSumTolerance) << v;
    EXPECT_NEAR(sum(stage.weights), views[v].weights, kSumTolerance) << v;
    // The check value is a double literal cast to float, so the comparison can be exact.
    EXPECT_EQ(stage.weights.front(), static_cast<float>(views[v].first_weight)) << v;
  }
  const LabStage& first = lab(0);
  EXPECT_EQ(first.weights.back(), 0.038189053535461426f);
  const auto [low, high] = std::minmax_element(first.weights.begin(), first.weights.end());
  EXPECT_NEAR(*low, -3.005930, 1e-6);
  EXPECT_NEAR(*high, 2.471163, 1e-6);
  EXPECT_EQ(first.points.front().x, 9);
  EXPECT_EQ(first.points.front().y, 9);
  EXPECT_EQ(first.points[1].x, 20);
  EXPECT_EQ(first.points[1].y, 17);
  EXPECT_EQ(first.points.back().x, 22);
  EXPECT_EQ(first.points.back().y, 23);
  EXPECT_EQ(first.thresholds[9], -3.125f);
  EXPECT_NEAR(first.thresholds[149], 3.61328, 1e-5);
}

TEST(FaceModelReader, GivesTheCheckValuesOfEveryPerceptronLayer) {
  struct Expected {
    std::size_t hierarchy, stage, layer;
    double weights, biases;
  };
  const Expected layers[] = {
      {1, 0, 0, -34.982463, -1.497369},   {1, 0, 1, -5.783907, 1.550501},
      {1, 1, 0, -85.245396, -11.187634},  {1, 1, 1, 12.553468, -1.367908},
      {2, 0, 0, -318.984547, -14.248589}, {2, 0, 1, -156.166943, -14.105369},
      {2, 0, 2, -67.985401, -2.687508},   {2, 0, 3, 4.001315, 0.159847},
  };
  for (const Expected& expected : layers) {
    const MlpLayer& layer = mlp(expected.hierarchy, expected.stage).layers[expected.layer];
    EXPECT_NEAR(sum(layer.weights), expected.weights, kSumTolerance)
        << expected.hierarchy << expected.stage << expected.layer;
    EXPECT_NEAR(sum(layer.biases), expected.biases, kSumTolerance)
        << expected.hierarchy << expected.stage << expected.layer;
  }
  const MlpLayer& first = mlp(1, 0).layers[0];
  EXPECT_EQ(first.weights.front(), 0.24637474119663239f);
  EXPECT_EQ(first.biases.front(), -0.7964306473731995f);
}

// A nonzero resize takes precedence; otherwise four bytes at offset are overwritten.
struct Damage {
  const char* name;
  std::size_t offset;  // where a 32-bit field is overwritten
  std::int32_t value;
  std::ptrdiff_t resize;  // bytes added (or, if negative, cut) at the end instead
};

// Lets gtest print the case name instead of raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class FaceModelDamage : public testing::TestWithParam<Damage> {};

TEST_P(FaceModelDamage, IsAnInternalFault) {
  const Damage& damage = GetParam();
  const auto embedded = seeta_fd_model_bytes();
  // Damage is applied to a copy so the embedded bytes stay intact for the other tests.
  std::vector<unsigned char> bytes(embedded.begin(), embedded.end());
  if (damage.resize != 0) {
    bytes.resize(
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(bytes.size()) + damage.resize));
  } else {
    // The value is written in the machine's native byte order.
    std::memcpy(bytes.data() + damage.offset, &damage.value, sizeof damage.value);
  }
  // Any damage must surface as logic_error with this one message; a successful read fails
  // explicitly, and any other exception type escapes and fails the test.
  try {
    read_face_model(bytes);
    FAIL() << "read a damaged model";
  } catch (const std::logic_error& fault) {
    EXPECT_STREQ(fault.what(), "embedded face model bytes should always be well-formed");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaceModelDamage,
    testing::Values(
        Damage{"cut_short", 0, 0, -4}, Damage{"cut_mid_field", 0, 0, -2},
        Damage{"bytes_left_over", 0, 0, 4}, Damage{"empty", 0, 0, -1209904},
        Damage{"no_hierarchy", 0, 0, 0}, Damage{"huge_hierarchy_count", 0, 0x7fffffff, 0},
        Damage{"unknown_stage_type", 12, 2, 0}, Damage{"perceptron_first", 12, 1, 0},
        Damage{"learners_not_in_tens", 16, 155, 0}, Damage{"no_learner", 16, 0, 0},
        Damage{"bins_not_255", 20, 254, 0}, Damage{"position_outside_window", 24, 32, 0},
        Damage{"negative_position", 28, -1, 0}, Damage{"first_hierarchy_with_source", 155424, 1, 0},
        Damage{"no_layer", 466280, 1, 0}, Damage{"feature_id_zero", 466288, 0, 0},
        Damage{"feature_id_past_pool", 466288, 57, 0},
        Damage{"input_not_32_per_feature", 466308, 127, 0},
        Damage{"later_classifier_without_source", 518812, 0, 0},
        Damage{"source_outside_previous", 518816, 3, 0}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A small model of two hierarchies that the reader accepts in its plain form; each variant
// breaks one rule about what the detector can run.
struct Variant {
  // The defaults describe the readable model; each variant changes one field.
  const char* name;
  int later_stage_type = 1;
  int last_classifiers = 1;
  int outputs = kRegressionOutputs;
  bool readable = false;
};

// Builds a model file of little-endian 32-bit fields on this machine: two hierarchies, the first
// with one LAB classifier, the second with variant.last_classifiers classifiers of one stage each.
std::vector<unsigned char> small_model(const Variant& variant) {
  std::vector<unsigned char> bytes;
  // Copies exactly four bytes, which holds because only int and float values are passed.
  const auto put = [&](auto value) {
    unsigned char raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  };
  const auto lab_stage = [&] {
    put(0);
    put(10);
    put(255);
    // The comma operator writes two zero coordinates for each of the 10 points.
    for (int i = 0; i < 10; ++i) put(0), put(0);
    // 10 thresholds plus 256 weights for each of the 10 learners.
    for (int i = 0; i < 10 + 10 * 256; ++i) put(0.0f);
  };
  put(2);
  put(1);  // first hierarchy: one single-stage LAB classifier
  put(1);
  lab_stage();
  put(-1);
  put(variant.last_classifiers);
  for (int c = 0; c < variant.last_classifiers; ++c) {
    put(1);
    if (variant.later_stage_type == 0) {
      lab_stage();
    } else {
      // The perceptron stage: input width kSurfFeatureLength, and (inputs + 1) * outputs floats,
      // one weight per input plus a bias for each output.
      put(1);
      put(2);     // layers, counting the input
      put(1);     // features
      put(1);     // feature id
      put(0.5f);  // threshold
      put(kSurfFeatureLength);
      put(variant.outputs);
      for (int i = 0; i < (kSurfFeatureLength + 1) * variant.outputs; ++i) put(0.0f);
    }
    put(1);
    put(0);
  }
  return bytes;
}

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

class FaceModelShape : public testing::TestWithParam<Variant> {};

TEST_P(FaceModelShape, IsReadOnlyWhenTheDetectorCanRunIt) {
  const Variant& variant = GetParam();
  // The readable variant must parse into both hierarchies; every other one must throw logic_error,
  // with any message.
  if (variant.readable) {
    const FaceModel read = read_face_model(small_model(variant));
    EXPECT_EQ(read.hierarchies.size(), 2u);
    return;
  }
  EXPECT_THROW(read_face_model(small_model(variant)), std::logic_error);
}

// The variants put a LAB stage after the first hierarchy, give the last hierarchy two classifiers,
// or give the perceptron 3 outputs instead of kRegressionOutputs.
INSTANTIATE_TEST_SUITE_P(Cases, FaceModelShape,
                         testing::Values(Variant{.name = "plain", .readable = true},
                                         Variant{.name = "lab_stage_later", .later_stage_type = 0},
                                         Variant{.name = "two_final_lists", .last_classifiers = 2},
                                         Variant{.name = "no_box_regression", .outputs = 3}),
                         [](const testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace varaza::face
