#pragma once
// One photo's processing as a job on the blocking pool.
#include <optional>

#include "listing/image_listing.hpp"
#include "face/face.hpp"
#include "publish/process_and_encode.hpp"

namespace varaza::publish {

// Runs process_and_encode on the blocking pool with a copy of the preset and the run's
// detector moved in; the detector comes back with the result (and is lost with a job
// that dies, which ends the run anyway). A job that dies gives imageDecodeFailed with
// "image processing task failed: ...".
Result<EncodedPhoto> run_photo_job(const listing::ImageEntry& photo,
                                   const watermark::WatermarkPreset& preset,
                                   std::optional<face::FaceDetector>& detector);

}  // namespace varaza::publish
