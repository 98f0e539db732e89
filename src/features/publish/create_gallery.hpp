#pragma once
// Creating the gallery on the service: one JSON request, never repeated.
#include <cstdint>
#include <optional>
#include <string>

#include "error/app_error.hpp"
#include "http_client/service_call.hpp"
#include "json/record.hpp"

namespace varaza::publish {

// The creation body: members in byte order of their keys, none left out (null when not given).
struct GalleryCreationBody {
  bool allowAudioAnnotations = false;
  bool allowDrawingAnnotations = false;
  bool allowTextAnnotations = false;
  std::optional<std::string> clientReference;
  std::optional<std::string> date;
  std::string name;
  std::optional<std::string> style;
  std::optional<std::string> subtitle;
  std::optional<std::uint32_t> targetSelectionCount;

  static auto json_fields() {
    using B = GalleryCreationBody;
    return std::tuple{json::field("allowAudioAnnotations", &B::allowAudioAnnotations),
                      json::field("allowDrawingAnnotations", &B::allowDrawingAnnotations),
                      json::field("allowTextAnnotations", &B::allowTextAnnotations),
                      json::field("clientReference", &B::clientReference),
                      json::field("date", &B::date),
                      json::field("name", &B::name),
                      json::field("style", &B::style),
                      json::field("subtitle", &B::subtitle),
                      json::field("targetSelectionCount", &B::targetSelectionCount)};
  }
};

struct CreateGalleryResponse {
  std::string id;
  std::string accessToken;
  static auto json_fields() {
    return std::tuple{json::field("id", &CreateGalleryResponse::id),
                      json::field("accessToken", &CreateGalleryResponse::accessToken)};
  }
};

// POSTs the body to <service>/galleries and reads the new gallery's id and token; every
// failure is galleryCreateFailed, or a case of the service's codes.
Result<CreateGalleryResponse> create_gallery(http::Service& service,
                                             const GalleryCreationBody& body);

// A 2xx creation answer: the strict record first, then a lenient reading in which the
// last of repeated members wins.
Result<CreateGalleryResponse> read_creation_answer(const std::string& text);

}  // namespace varaza::publish
