#pragma once
// How the watermark asks for the faces of the fitted photo.
#include <cstdint>
#include <functional>
#include <vector>

#include "face/face.hpp"
#include "imaging/rgba_image.hpp"

namespace varaza::watermark {

// Finds the faces on a photo; the publish wraps its face detector in one, lent for the
// length of one call. An empty function means there is no detector.
using FaceFinder = std::function<std::vector<face::FaceBox>(const imaging::RgbaImage&)>;

}  // namespace varaza::watermark
