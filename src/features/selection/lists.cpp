/*
 * Fetches one of a gallery's photo lists from the service and converts the answer into selected
 * photos. The two public calls differ only in the list's path segment and in the error code used
 * when the call fails otherwise.
 */
#include "selection/lists.hpp"

#include "http_client/service_call.hpp"

namespace varaza::selection {

Result<std::vector<SelectedPhoto>> fetch_photo_list(const FetchPhotoListArgs& args,
                                                    std::string_view list, ErrorCode fallback) {
  http::Service service(args.serverUrl, args.apiKey, http::fails_with(fallback));
  return service
      .fetch<SelectionsResponse>(
          {.method = "GET", .path = {"/galleries/", http::Id{args.galleryId}, "/", list}})
      .transform(to_selected_photos);
}

Result<std::vector<SelectedPhoto>> fetch_selections(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "selections", ErrorCode::selectionsFetchFailed);
}

Result<std::vector<SelectedPhoto>> fetch_annotated_photos(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "annotated-photos", ErrorCode::annotationsFetchFailed);
}

}  // namespace varaza::selection
