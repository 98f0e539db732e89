/*
 * Asks the service for the account's galleries, reporting any failure as galleriesFetchFailed, and
 * returns only the answer's list.
 */
#include "gallery/gallery_list.hpp"

#include "http_client/service_call.hpp"

namespace varaza::gallery {

Result<std::vector<GallerySummary>> list_galleries(ListGalleriesArgs args) {
  http::Service service(args.serverUrl, std::move(args.apiKey),
                        http::fails_with(ErrorCode::galleriesFetchFailed));
  // The answer's wrapper is dropped; its galleries move out as they arrived.
  return service.fetch<ListGalleriesResponse>({.method = "GET", .path = {"/galleries"}})
      .transform([](ListGalleriesResponse answer) { return std::move(answer.galleries); });
}

}  // namespace varaza::gallery
