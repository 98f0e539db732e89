#pragma once
// The account's galleries as the service lists them, passed to the page unchanged: in the
// service's order, nothing sorted, merged or checked.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"

namespace varaza::gallery {

struct GallerySummary {
  std::string id;  // the galleryId of the other gallery commands
  std::string name;
  std::string accessToken;  // the share link's last piece
  std::string createdAt;    // as the service writes it, never parsed
  std::uint64_t photoCount = 0;
  std::uint64_t selectedCount = 0;
  std::uint64_t annotatedCount = 0;  // 0 only when the service leaves it out
  std::optional<std::string> clientReference;
  std::optional<std::uint32_t> targetSelectionCount;
  std::optional<std::string> lockedAt;  // set once the client has finished selecting
  std::string style;

  static auto json_fields() {
    return std::tuple{json::field("id", &GallerySummary::id),
                      json::field("name", &GallerySummary::name),
                      json::field("accessToken", &GallerySummary::accessToken),
                      json::field("createdAt", &GallerySummary::createdAt),
                      json::field("photoCount", &GallerySummary::photoCount),
                      json::field("selectedCount", &GallerySummary::selectedCount),
                      json::field("annotatedCount", &GallerySummary::annotatedCount).or_default(0),
                      json::field("clientReference", &GallerySummary::clientReference),
                      json::field("targetSelectionCount", &GallerySummary::targetSelectionCount),
                      json::field("lockedAt", &GallerySummary::lockedAt),
                      json::field("style", &GallerySummary::style)};
  }
};

// The service's answer; only its list reaches the page.
struct ListGalleriesResponse {
  std::vector<GallerySummary> galleries;

  static auto json_fields() {
    return std::tuple{json::field("galleries", &ListGalleriesResponse::galleries)};
  }
};

struct ListGalleriesArgs {
  std::string serverUrl;
  std::string apiKey;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &ListGalleriesArgs::serverUrl),
                      json::field("apiKey", &ListGalleriesArgs::apiKey)};
  }
};

// GET /galleries. One unreadable gallery fails the whole list with galleriesFetchFailed.
Result<std::vector<GallerySummary>> list_galleries(ListGalleriesArgs args);

}  // namespace varaza::gallery
