#pragma once
// The photos of a gallery as the service lists them and as the page hands them back.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace varaza::selection {

// What the client attached to one photo. Nothing is checked or changed on reading: the
// media fetch and the file names decide what the values mean.
struct AnnotationInfo {
  std::optional<std::string> text;
  bool hasAudio = false;
  std::optional<std::string> audioExtension;
  bool hasDrawing = false;

  static auto json_fields() {
    return std::tuple{json::field("text", &AnnotationInfo::text),
                      json::field("hasAudio", &AnnotationInfo::hasAudio),
                      json::field("audioExtension", &AnnotationInfo::audioExtension),
                      json::field("hasDrawing", &AnnotationInfo::hasDrawing)};
  }
  bool operator==(const AnnotationInfo&) const = default;
};

// One photo as the page receives it and returns it unchanged; every key is required.
struct SelectedPhoto {
  std::string id;
  std::string fileName;
  AnnotationInfo annotation;

  static auto json_fields() {
    return std::tuple{json::field("id", &SelectedPhoto::id),
                      json::field("fileName", &SelectedPhoto::fileName),
                      json::field("annotation", &SelectedPhoto::annotation)};
  }
  bool operator==(const SelectedPhoto&) const = default;
};

// One photo in the service's answer: an absent `annotation` is the empty annotation, a
// null one is refused like any value of the wrong type.
struct SelectedPhotoResponse {
  std::string id;
  std::string fileName;
  AnnotationInfo annotation;

  static auto json_fields() {
    return std::tuple{
        json::field("id", &SelectedPhotoResponse::id),
        json::field("fileName", &SelectedPhotoResponse::fileName),
        json::field("annotation", &SelectedPhotoResponse::annotation).or_default(AnnotationInfo{})};
  }
};

// The service's answer to both list requests.
struct SelectionsResponse {
  std::vector<SelectedPhotoResponse> photos;

  static auto json_fields() {
    return std::tuple{json::field("photos", &SelectionsResponse::photos)};
  }
};

// The photos of an answer, field by field, in the service's order.
std::vector<SelectedPhoto> to_selected_photos(SelectionsResponse response);

}  // namespace varaza::selection
