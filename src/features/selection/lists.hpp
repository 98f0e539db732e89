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
  std::string server_url;
  std::string gallery_id;
  std::string api_key;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &FetchPhotoListArgs::server_url),
                      json::field("galleryId", &FetchPhotoListArgs::gallery_id),
                      json::field("apiKey", &FetchPhotoListArgs::api_key)};
  }
};

// GET <base>/galleries/<id>/<list> with the bearer key; the photos in the service's
// order, or `unauthorized`, `appUpdateRequired` or `fallback` with a detail.
Result<std::vector<SelectedPhoto>> fetch_photo_list(const FetchPhotoListArgs& args,
                                                    std::string_view list, ErrorCode fallback);

Result<std::vector<SelectedPhoto>> fetch_selections(FetchPhotoListArgs args);
Result<std::vector<SelectedPhoto>> fetch_annotated_photos(FetchPhotoListArgs args);

}  // namespace varaza::selection
