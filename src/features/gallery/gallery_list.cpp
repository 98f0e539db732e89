#include "gallery/gallery_list.hpp"

#include "http_client/service_call.hpp"

namespace varaza::gallery {

Result<std::vector<GallerySummary>> list_galleries(ListGalleriesArgs args) {
  const http::Fallback fallback = [](std::string detail) {
    return AppError::with_detail(ErrorCode::galleriesFetchFailed, std::move(detail));
  };
  auto client = http::new_client();
  const http::Request request{.method = "GET",
                              .url = http::base_address(args.serverUrl) + "/galleries",
                              .bearer = std::move(args.apiKey)};
  auto response = http::send_checked(client, request, {}, fallback);
  if (!response) return unexpected(std::move(response).error());
  auto answer = http::read_answer<ListGalleriesResponse>(*response, fallback);
  if (!answer) return unexpected(std::move(answer).error());
  return std::move(answer->galleries);
}

}  // namespace varaza::gallery
