#pragma once
// The frontal face detector on a grey image: an image pyramid scanned by the boosted LAB
// stages, then a funnel of SURF-feature perceptrons that refine, regress and merge the windows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "face/grey_view.hpp"
#include "face/model.hpp"

namespace varaza::face {

struct CascadeSettings {
  // Scale of the largest pyramid level. At 1.0 the smallest face found is about a 40-pixel
  // window; 2.0 first enlarges the image (what a smallest face of 20 pixels would ask for).
  float largest_scale = 1.0f;
  // Threads a detection may use; 0 means one per processor, up to 16.
  std::size_t workers = 0;
};

// A face as the detector reports it.
struct Detection {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double score = 0;  // sum of the final stage's outputs over the windows merged into this one
};

// Windows a stage accepted, and those left after the merge that follows it (if any).
struct StageCount {
  std::size_t accepted = 0;
  std::size_t kept = 0;
};

struct DetectionReport {
  std::vector<Detection> candidates;  // the final list, before the score cut
  std::size_t face_count = 0;         // the leading candidates that pass the cut
  int pyramid_levels = 0;
  std::vector<StageCount> stages;  // one per stage of the model, in model order

  std::span<const Detection> faces() const { return {candidates.data(), face_count}; }
};

class Cascade {
 public:
  explicit Cascade(FaceModel model, CascadeSettings settings = {});
  Cascade(Cascade&&) noexcept;
  Cascade& operator=(Cascade&&) noexcept;
  ~Cascade();

  // Detects faces in `image`; the report stays valid until the next call. An empty image
  // (or no pixels) gives an empty report. Buffers are kept for the next image.
  const DetectionReport& detect(GreyView image);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varaza::face
