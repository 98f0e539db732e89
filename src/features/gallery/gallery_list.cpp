#include "gallery/gallery_list.hpp"

#include "http_client/service_call.hpp"

namespace varaza::gallery {

Result<std::vector<GallerySummary>> list_galleries(ListGalleriesArgs args) {
  return http::fetch_record<ListGalleriesResponse>(
             {.method = "GET",
              .server_url = args.serverUrl,
              .path = {"/galleries"},
              .api_key = std::move(args.apiKey),
              .fallback = [](std::string detail) {
                return AppError::with_detail(ErrorCode::galleriesFetchFailed, std::move(detail));
              }})
      .transform([](ListGalleriesResponse answer) { return std::move(answer.galleries); });
}

}  // namespace varaza::gallery
