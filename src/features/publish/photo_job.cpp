/*
 * Runs one photo's process_and_encode on the blocking pool. The caller's optional face detector is
 * lent to the job and handed back with the result, so the next photo can reuse it.
 */
#include "publish/photo_job.hpp"

#include "runtime/runtime.hpp"

namespace varaza::publish {
namespace {

struct JobOutcome {
  Result<EncodedPhoto> encoded;
  std::optional<face::FaceDetector> detector;
};

}  // namespace

Result<EncodedPhoto> run_photo_job(const listing::ImageEntry& photo,
                                   const watermark::WatermarkPreset& preset,
                                   std::optional<face::FaceDetector>& detector) {
  // The job owns its inputs: they cross to a pool thread and the detector comes back.
  auto outcome = runtime::run_blocking(
      [os_path = photo.os_path, preset = preset, lent = std::move(detector)]() mutable {
        // An empty FaceFinder makes process_and_encode treat "auto" placement as having no faces
        // to look for.
        watermark::FaceFinder find_faces;
        if (lent) {
          // Captures the job's own detector by reference, so the finder must not outlive this
          // lambda.
          find_faces = [&lent](const imaging::RgbaImage& image) {
            return lent->detect(face::RgbaView{image.width, image.height, image.pixels.data()});
          };
        }
        auto encoded = process_and_encode(os_path, preset, find_faces);
        return JobOutcome{std::move(encoded), std::move(lent)};
      });
  // The caller's optional was moved from. Resetting it makes it plainly empty whether the job
  // failed or not.
  detector.reset();
  if (!outcome) {
    return unexpected(AppError::with_path(ErrorCode::imageDecodeFailed, photo.path,
                                          "image processing task failed: " + outcome.error()));
  }
  // Only a job that completed returns the detector.
  detector = std::move(outcome->detector);
  return std::move(outcome->encoded);
}

}  // namespace varaza::publish
