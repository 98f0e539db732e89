#include "selection/lists.hpp"

#include "http_client/service_call.hpp"

namespace varaza::selection {

Result<std::vector<SelectedPhoto>> fetch_photo_list(const FetchPhotoListArgs& args,
                                                    std::string_view list, ErrorCode fallback) {
  return http::fetch_record<SelectionsResponse>(
             {.method = "GET",
              .server_url = args.serverUrl,
              .path = {"/galleries/", http::Id{args.galleryId}, "/", list},
              .api_key = args.apiKey,
              .fallback = [fallback](std::string detail) {
                return AppError::with_detail(fallback, std::move(detail));
              }})
      .transform(to_selected_photos);
}

Result<std::vector<SelectedPhoto>> fetch_selections(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "selections", ErrorCode::selectionsFetchFailed);
}

Result<std::vector<SelectedPhoto>> fetch_annotated_photos(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "annotated-photos", ErrorCode::annotationsFetchFailed);
}

}  // namespace varaza::selection
