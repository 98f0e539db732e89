#include "selection/lists.hpp"

#include "http_client/service_call.hpp"

namespace varaza::selection {

Result<std::vector<SelectedPhoto>> fetch_photo_list(const FetchPhotoListArgs& args,
                                                    std::string_view list, ErrorCode fallback) {
  const http::Fallback failed = [fallback](std::string detail) {
    return AppError::with_detail(fallback, std::move(detail));
  };
  auto gallery = http::path_segment(args.gallery_id);
  if (!gallery) return unexpected(failed(gallery.error()));
  http::Request request{.method = "GET",
                        .url = http::base_address(args.server_url) + "/galleries/" + *gallery +
                               "/" + std::string(list),
                        .bearer = args.api_key};
  http::Client client = http::new_client();
  auto response = http::send_checked(client, request, {}, failed);
  if (!response) return unexpected(std::move(response).error());
  auto answer = http::read_answer<SelectionsResponse>(*response, failed);
  if (!answer) return unexpected(std::move(answer).error());
  return to_selected_photos(std::move(*answer));
}

Result<std::vector<SelectedPhoto>> fetch_selections(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "selections", ErrorCode::selectionsFetchFailed);
}

Result<std::vector<SelectedPhoto>> fetch_annotated_photos(FetchPhotoListArgs args) {
  return fetch_photo_list(args, "annotated-photos", ErrorCode::annotationsFetchFailed);
}

}  // namespace varaza::selection
