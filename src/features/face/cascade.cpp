#include "face/cascade.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "face/bilinear.hpp"
#include "face/box.hpp"
#include "face/lab.hpp"
#include "face/merge.hpp"
#include "face/mlp.hpp"
#include "face/surf.hpp"
#include "runtime/runtime.hpp"

namespace varaza::face {
namespace {

constexpr float kPyramidFactor = 0.8f;
constexpr int kWindowStep = 4;
constexpr float kFirstMergeOverlap = 0.8f;  // after the LAB stages and inside a classifier
constexpr float kFinalMergeOverlap = 0.3f;  // after the last stage of the last hierarchy
constexpr float kFinalScore = 3.85f;
constexpr int kBandRows = 32;  // rows of a level resampled or coded as one item
constexpr std::size_t kBoxesPerItem = 8;
constexpr std::size_t kMostWorkers = 16;  // beyond this, threads cost more than they bring

std::size_t default_workers() { return std::min(runtime::compute_threads(), kMostWorkers); }

struct Level {
  int width = 0;
  int height = 0;
  float scale = 0;
  const std::uint8_t* pixels = nullptr;  // the input itself, or `resampled`
  std::vector<std::uint8_t> resampled;
  std::vector<std::uint8_t> codes;  // width bytes a row
  ResampleAxis xs;
  ResampleAxis ys;
  std::vector<std::vector<int>> offsets;  // per LAB stage, into `codes`

  GreyView view() const { return {width, height, pixels}; }
  bool has_windows() const { return width >= kWindowSize && height >= kWindowSize; }
};

// Rows [begin, end) of one level.
struct Band {
  int level;
  int begin;
  int end;
};

// One row of sliding windows.
struct WindowRow {
  int level;
  int y;
};

// A window accepted by a LAB stage, with where it was found so that the lists keep scan order
// whatever thread found it.
struct Hit {
  std::size_t row;
  int x;
  int stage;
  ScoredBox box;
};

enum class Contrast : std::uint8_t { unknown, enough, flat };

// What one thread needs for its items; kept between detections.
struct Worker {
  std::vector<std::uint16_t> cells;
  RowScores scores;
  std::vector<Contrast> contrast;  // by window of the row being scanned
  std::vector<double> rows;
  std::vector<Hit> hits;
  PatchScratch patching;
  MergeScratch merging;
  std::array<std::uint8_t, kPatchPixels> patch{};
  SurfMap surf;
  MlpScratch mlp;
};

Detection to_detection(const ScoredBox& box) {
  return {box.x, box.y, static_cast<std::uint32_t>(box.width),
          static_cast<std::uint32_t>(box.height), box.score};
}

}  // namespace

struct Cascade::State {
  FaceModel model;
  float largest_scale;
  std::size_t slots;                             // threads that share one step's items at most
  std::vector<std::unique_ptr<Worker>> workers;  // one for each slot

  GreyView image;
  std::vector<Level> levels;  // the first `level_count` are this image's
  int level_count = 0;
  std::vector<Band> bands;
  std::vector<WindowRow> window_rows;
  std::vector<Hit> hits;
  // The output lists of each classifier, by hierarchy.
  std::vector<std::vector<std::vector<ScoredBox>>> outputs;
  std::vector<ScoredBox> boxes;
  std::vector<std::optional<ScoredBox>> outcomes;
  MergeScratch merging;
  DetectionReport report;

  State(FaceModel read, CascadeSettings settings)
      : model(std::move(read)),
        largest_scale(settings.largest_scale),
        slots(settings.workers != 0 ? settings.workers : default_workers()) {
    for (std::size_t i = 0; i < slots; ++i) workers.push_back(std::make_unique<Worker>());
    outputs.resize(model.hierarchies.size());
    std::size_t stage_count = 0;
    for (std::size_t h = 0; h < model.hierarchies.size(); ++h) {
      outputs[h].resize(model.hierarchies[h].classifiers.size());
      for (const Classifier& classifier : model.hierarchies[h].classifiers) {
        stage_count += classifier.stages.size();
      }
    }
    report.stages.resize(stage_count);
  }

  template <class Body>
  void parallel(std::size_t count, const Body& body) {
    runtime::parallel_for_slots(
        count, slots, [&](std::size_t item, std::size_t slot) { body(item, *workers[slot]); });
  }

  const LabStage& lab_stage(std::size_t classifier) const {
    return std::get<LabStage>(model.hierarchies.front().classifiers[classifier].stages.front());
  }

  void detect(GreyView input) {
    image = input;
    report.candidates.clear();
    report.face_count = 0;
    std::fill(report.stages.begin(), report.stages.end(), StageCount{});
    plan_pyramid();
    report.pyramid_levels = level_count;
    if (level_count == 0) return;
    build_levels();
    scan_windows();
    run_funnel();
    for (const ScoredBox& box : outputs.back().front())
      report.candidates.push_back(to_detection(box));
    while (report.face_count < report.candidates.size() &&
           report.candidates[report.face_count].score >= kFinalScore) {
      ++report.face_count;
    }
  }

  // Levels from the largest scale down, each multiplied by 0.8 in float, while the image's
  // shorter side still covers a window.
  void plan_pyramid() {
    level_count = 0;
    if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr) return;
    const float smallest = static_cast<float>(kWindowSize) / std::min(image.width, image.height);
    for (float scale = largest_scale; scale >= smallest; scale *= kPyramidFactor) {
      if (levels.size() == static_cast<std::size_t>(level_count)) levels.emplace_back();
      Level& level = levels[static_cast<std::size_t>(level_count++)];
      level.scale = scale;
      level.width = static_cast<int>(static_cast<float>(image.width) * scale);
      level.height = static_cast<int>(static_cast<float>(image.height) * scale);
    }
  }

  // Each level resampled from the input (not from the level above), then its LAB codes.
  void build_levels() {
    bands.clear();
    for (int l = 0; l < level_count; ++l) {
      Level& level = levels[static_cast<std::size_t>(l)];
      if (level.width == image.width && level.height == image.height) {
        level.pixels = image.pixels;
        continue;
      }
      level.xs.plan(image.width, level.width);
      level.ys.plan(image.height, level.height);
      level.resampled.resize(static_cast<std::size_t>(level.width) * level.height);
      level.pixels = level.resampled.data();
      add_bands(l, level.height);
    }
    parallel(bands.size(), [&](std::size_t item, Worker& worker) {
      const Band& band = bands[item];
      Level& level = levels[static_cast<std::size_t>(band.level)];
      resample_rows(image, level.xs, level.ys, band.begin, band.end, level.resampled.data(),
                    worker.rows);
    });

    bands.clear();
    for (int l = 0; l < level_count; ++l) {
      Level& level = levels[static_cast<std::size_t>(l)];
      if (!level.has_windows()) continue;
      level.codes.resize(static_cast<std::size_t>(level.width) * level.height);
      level.offsets.resize(model.hierarchies.front().classifiers.size());
      for (std::size_t c = 0; c < level.offsets.size(); ++c) {
        plan_learner_offsets(lab_stage(c), level.width, level.offsets[c]);
      }
      add_bands(l, level.height - kLabBlock + 1);
    }
    parallel(bands.size(), [&](std::size_t item, Worker& worker) {
      const Band& band = bands[item];
      Level& level = levels[static_cast<std::size_t>(band.level)];
      compute_lab_codes(level.view(), band.begin, band.end, level.codes.data(), worker.cells);
    });
  }

  void add_bands(int level, int rows) {
    for (int begin = 0; begin < rows; begin += kBandRows) {
      bands.push_back({level, begin, std::min(begin + kBandRows, rows)});
    }
  }

  // Every window of every level through each LAB stage on its own; each stage's list in scan
  // order (levels by falling scale, rows, columns), then merged.
  void scan_windows() {
    window_rows.clear();
    for (int l = 0; l < level_count; ++l) {
      const Level& level = levels[static_cast<std::size_t>(l)];
      if (!level.has_windows()) continue;
      for (int y = 0; y <= level.height - kWindowSize; y += kWindowStep)
        window_rows.push_back({l, y});
    }
    for (auto& worker : workers) worker->hits.clear();
    const std::size_t views = model.hierarchies.front().classifiers.size();
    parallel(window_rows.size(), [&](std::size_t item, Worker& worker) {
      const WindowRow& row = window_rows[item];
      const Level& level = levels[static_cast<std::size_t>(row.level)];
      const std::uint8_t* codes =
          level.codes.data() + static_cast<std::ptrdiff_t>(row.y) * level.width;
      const int size = static_cast<int>(static_cast<float>(kWindowSize) / level.scale + 0.5);
      const int top = static_cast<int>(static_cast<float>(row.y) / level.scale + 0.5);
      const int windows = (level.width - kWindowSize) / kWindowStep + 1;
      worker.contrast.assign(static_cast<std::size_t>(windows), Contrast::unknown);
      for (std::size_t v = 0; v < views; ++v) {
        score_row(lab_stage(v), level.offsets[v].data(), codes, windows, kWindowStep,
                  worker.scores);
        for (const std::uint32_t k : worker.scores.passed) {
          const int x = static_cast<int>(k) * kWindowStep;
          Contrast& contrast = worker.contrast[k];
          if (contrast == Contrast::unknown) {
            contrast = has_contrast(level.view(), x, row.y) ? Contrast::enough : Contrast::flat;
          }
          if (contrast == Contrast::flat) continue;
          const int left = static_cast<int>(static_cast<float>(x) / level.scale + 0.5);
          worker.hits.push_back(
              {item, x, static_cast<int>(v), {left, top, size, size, worker.scores.sums[k]}});
        }
      }
    });

    hits.clear();
    for (const auto& worker : workers)
      hits.insert(hits.end(), worker->hits.begin(), worker->hits.end());
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return std::tie(a.row, a.x, a.stage) < std::tie(b.row, b.x, b.stage);
    });
    auto& lists = outputs.front();
    for (auto& list : lists) list.clear();
    for (const Hit& hit : hits) lists[static_cast<std::size_t>(hit.stage)].push_back(hit.box);
    for (std::size_t v = 0; v < views; ++v) report.stages[v].accepted = lists[v].size();
    parallel(views, [&](std::size_t v, Worker& worker) {
      merge_overlapping(lists[v], kFirstMergeOverlap, worker.merging);
    });
    for (std::size_t v = 0; v < views; ++v) report.stages[v].kept = lists[v].size();
  }

  // Each later classifier takes the concatenated lists of its sources and passes them through
  // its stages; a merge follows every stage but a classifier's last, and the very last stage.
  void run_funnel() {
    std::size_t stage_index = model.hierarchies.front().classifiers.size();
    for (std::size_t h = 1; h < model.hierarchies.size(); ++h) {
      const bool last_hierarchy = h + 1 == model.hierarchies.size();
      const auto& classifiers = model.hierarchies[h].classifiers;
      for (std::size_t c = 0; c < classifiers.size(); ++c) {
        boxes.clear();
        for (int source : classifiers[c].sources) {
          const auto& list = outputs[h - 1][static_cast<std::size_t>(source)];
          boxes.insert(boxes.end(), list.begin(), list.end());
        }
        const auto& stages = classifiers[c].stages;
        for (std::size_t s = 0; s < stages.size(); ++s, ++stage_index) {
          run_mlp_stage(std::get<MlpStage>(stages[s]));
          StageCount& count = report.stages[stage_index];
          count.accepted = boxes.size();
          if (s + 1 < stages.size()) {
            merge_overlapping(boxes, kFirstMergeOverlap, merging);
          } else if (last_hierarchy) {
            merge_overlapping(boxes, kFinalMergeOverlap, merging);
          }
          count.kept = boxes.size();
        }
        outputs[h][c].assign(boxes.begin(), boxes.end());
      }
    }
  }

  // Replaces `boxes` by the regressed boxes the stage accepts, in their order. Boxes wholly
  // above or left of the image are dropped unseen, and so are boxes too small to resample.
  void run_mlp_stage(const MlpStage& stage) {
    std::erase_if(boxes, [](const ScoredBox& box) {
      return box.x + box.width <= 0 || box.y + box.height <= 0 || box.width < 2 || box.height < 2;
    });
    outcomes.assign(boxes.size(), std::nullopt);
    const std::size_t items = (boxes.size() + kBoxesPerItem - 1) / kBoxesPerItem;
    parallel(items, [&](std::size_t item, Worker& worker) {
      const std::size_t end = std::min(boxes.size(), (item + 1) * kBoxesPerItem);
      for (std::size_t i = item * kBoxesPerItem; i < end; ++i) {
        cut_patch(image, boxes[i], worker.patching, worker.patch.data());
        worker.surf.compute(worker.patch.data());
        outcomes[i] = evaluate_mlp(stage, worker.surf, boxes[i], worker.mlp);
      }
    });
    boxes.clear();
    for (const auto& outcome : outcomes) {
      if (outcome) boxes.push_back(*outcome);
    }
  }
};

Cascade::Cascade(FaceModel model, CascadeSettings settings)
    : state_(std::make_unique<State>(std::move(model), settings)) {}
Cascade::Cascade(Cascade&&) noexcept = default;
Cascade& Cascade::operator=(Cascade&&) noexcept = default;
Cascade::~Cascade() = default;

const DetectionReport& Cascade::detect(GreyView image) {
  state_->detect(image);
  return state_->report;
}

}  // namespace varaza::face
