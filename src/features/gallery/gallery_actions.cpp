#include "gallery/gallery_actions.hpp"

#include <string_view>

#include "http_client/service_call.hpp"

namespace varaza::gallery {
namespace {

// One request on one gallery whose 2xx answer is success whatever its body holds.
Result<void> act_on_gallery(GalleryActionArgs args, std::string method,
                            std::string_view path_suffix, ErrorCode fallback_code) {
  const http::Fallback fallback = [fallback_code](std::string detail) {
    return AppError::with_detail(fallback_code, std::move(detail));
  };
  auto segment = http::path_segment(args.galleryId);
  if (!segment) return unexpected(fallback(std::move(segment).error()));
  auto client = http::new_client();
  const http::Request request{.method = std::move(method),
                              .url = http::base_address(args.serverUrl) + "/galleries/" + *segment +
                                     std::string(path_suffix),
                              .bearer = std::move(args.apiKey)};
  auto response = http::send_checked(client, request, {}, fallback);
  if (!response) return unexpected(std::move(response).error());
  return {};
}

}  // namespace

Result<void> delete_gallery(GalleryActionArgs args) {
  return act_on_gallery(std::move(args), "DELETE", "", ErrorCode::galleryDeleteFailed);
}

Result<void> unlock_gallery(GalleryActionArgs args) {
  return act_on_gallery(std::move(args), "PUT", "/unlock", ErrorCode::galleryUnlockFailed);
}

}  // namespace varaza::gallery
