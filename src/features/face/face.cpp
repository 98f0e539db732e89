/*
 * Turns an RGBA photo into grey bytes, runs the cascade on them and keeps the faces scoring at
 * least kFaceScoreThreshold; the grey buffer lives in the detector and is reused by each call.
 */
#include "face/face.hpp"

#include <limits>

#include "face/cascade.hpp"

namespace varaza::face {

FaceDetector FaceDetector::create() {
  return FaceDetector(std::make_unique<Cascade>(read_embedded_face_model()));
}

FaceDetector::FaceDetector(std::unique_ptr<Cascade> cascade) : cascade_(std::move(cascade)) {}
FaceDetector::FaceDetector(FaceDetector&&) noexcept = default;
FaceDetector& FaceDetector::operator=(FaceDetector&&) noexcept = default;
FaceDetector::~FaceDetector() = default;

std::vector<FaceBox> FaceDetector::detect(RgbaView photo) {
  // GreyView holds int sides, so a side above the largest int32 is refused rather than wrapped
  // negative.
  constexpr std::uint32_t kLargestSide = std::numeric_limits<std::int32_t>::max();
  if (photo.pixels == nullptr || photo.width > kLargestSide || photo.height > kLargestSide)
    return {};
  grey_from_rgba(photo, grey_);
  const GreyView grey{static_cast<int>(photo.width), static_cast<int>(photo.height), grey_.data()};
  return confident_faces(cascade_->detect(grey).faces());
}

void grey_from_rgba(RgbaView photo, std::vector<std::uint8_t>& grey) {
  const std::size_t pixels = std::size_t{photo.width} * photo.height;
  grey.resize(pixels);
  const std::uint8_t* rgba = photo.pixels;
  for (std::size_t i = 0; i < pixels; ++i, rgba += 4) {
    // The integer weights sum to 1000 and the +500 rounds to nearest. Pure red 255 gives (76245 +
    // 500) / 1000 = 76, and the largest sum, 255500, still divides to 255.
    grey[i] = static_cast<std::uint8_t>((299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2] + 500u) /
                                        1000u);
  }
}

std::vector<FaceBox> confident_faces(std::span<const Detection> detections) {
  std::vector<FaceBox> faces;
  for (const Detection& detection : detections) {
    if (!(detection.score >= kFaceScoreThreshold)) continue;
    faces.push_back({detection.x, detection.y, detection.width, detection.height});
  }
  return faces;
}

}  // namespace varaza::face
