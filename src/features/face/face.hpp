#pragma once
// Frontal face detection for the automatic watermark position: the confident faces of a photo,
// found with the cascade model embedded in the program.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varaza::face {

// A decoded photo in 8-bit RGBA: width * height * 4 bytes, rows top to bottom, no padding.
struct RgbaView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* pixels = nullptr;
};

// A kept face in pixels of the photo given to FaceDetector::detect; it may reach past any edge.
struct FaceBox {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;

  bool operator==(const FaceBox&) const = default;
};

// A face is kept when its score is at least this.
inline constexpr double kFaceScoreThreshold = 5.0;

class Cascade;
struct Detection;

// One detector built from the embedded model, with the default settings. It is moved, never
// shared: it serves one photo at a time and keeps its buffers from photo to photo.
class FaceDetector {
 public:
  // Reads the embedded model. A malformed model is an internal fault: std::logic_error.
  static FaceDetector create();

  FaceDetector(FaceDetector&&) noexcept;
  FaceDetector& operator=(FaceDetector&&) noexcept;
  ~FaceDetector();

  // The confident faces of `photo` in the detector's order; empty when none is found (also
  // for an empty photo, or one whose side does not fit 31 bits).
  std::vector<FaceBox> detect(RgbaView photo);

 private:
  explicit FaceDetector(std::unique_ptr<Cascade> cascade);

  std::unique_ptr<Cascade> cascade_;
  std::vector<std::uint8_t> grey_;
};

// The luma of each pixel, (299 R + 587 G + 114 B + 500) / 1000 in integers, alpha dropped, into
// `grey` (resized to width * height).
void grey_from_rgba(RgbaView photo, std::vector<std::uint8_t>& grey);

// The detections scoring at least kFaceScoreThreshold (a score that is not a number fails), in
// their order, widened to 64 bits.
std::vector<FaceBox> confident_faces(std::span<const Detection> detections);

}  // namespace varaza::face
