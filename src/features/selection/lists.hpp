#pragma once
// A gallery's selected photos and its annotated photos, as the service lists them.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"
#include "selection/records.hpp"

namespace varaza::selection {

struct FetchPhotoListArgs {
  std::string serverUrl;
  std::string galleryId;
  std::string apiKey;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &FetchPhotoListArgs::serverUrl),
                      json::field("galleryId", &FetchPhotoListArgs::galleryId),
                      json::field("apiKey", &FetchPhotoListArgs::apiKey)};
  }
};

// GET <base>/galleries/<id>/<list> with the bearer key; the photos in the service's
// order, or `unauthorized`, `appUpdateRequired` or `fallback` with a detail.
Result<std::vector<SelectedPhoto>> fetch_photo_list(const FetchPhotoListArgs& args,
                                                    std::string_view list, ErrorCode fallback);

Result<std::vector<SelectedPhoto>> fetch_selections(FetchPhotoListArgs args);
Result<std::vector<SelectedPhoto>> fetch_annotated_photos(FetchPhotoListArgs args);

}  // namespace varaza::selection
