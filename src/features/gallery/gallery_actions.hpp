#pragma once
// Deleting and unlocking one gallery of the account. Nothing local changes; the outcome
// shows in the next gallery list.
#include <string>
#include <tuple>

#include "error/app_error.hpp"
#include "json/record.hpp"

namespace varaza::gallery {

struct GalleryActionArgs {
  std::string serverUrl;
  std::string galleryId;  // a GallerySummary id, sent as one path segment
  std::string apiKey;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &GalleryActionArgs::serverUrl),
                      json::field("galleryId", &GalleryActionArgs::galleryId),
                      json::field("apiKey", &GalleryActionArgs::apiKey)};
  }
};

// DELETE /galleries/<id>; any failure but the shared service cases is galleryDeleteFailed.
// An id that cannot stand as a segment ("", ".", "..") fails before anything is sent, so
// no request can reach the collection itself.
Result<void> delete_gallery(GalleryActionArgs args);

// PUT /galleries/<id>/unlock without a body; failures as above, galleryUnlockFailed.
Result<void> unlock_gallery(GalleryActionArgs args);

}  // namespace varaza::gallery
