#include "gallery/gallery_actions.hpp"

#include <string_view>

#include "http_client/service_call.hpp"

namespace varaza::gallery {
namespace {

// One request on one gallery whose 2xx answer is success whatever its body holds.
Result<void> act_on_gallery(GalleryActionArgs args, std::string_view method,
                            std::string_view path_suffix, ErrorCode fallback_code) {
  http::Service service(args.serverUrl, std::move(args.apiKey), http::fails_with(fallback_code));
  return service.carry_out(
      {.method = method, .path = {"/galleries/", http::Id{args.galleryId}, path_suffix}});
}

}  // namespace

Result<void> delete_gallery(GalleryActionArgs args) {
  return act_on_gallery(std::move(args), "DELETE", "", ErrorCode::galleryDeleteFailed);
}

Result<void> unlock_gallery(GalleryActionArgs args) {
  return act_on_gallery(std::move(args), "PUT", "/unlock", ErrorCode::galleryUnlockFailed);
}

}  // namespace varaza::gallery
