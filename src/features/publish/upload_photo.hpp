#pragma once
// Uploading one processed photo and its thumbnail, retrying what may pass on a later try.
#include <string>

#include "error/app_error.hpp"
#include "http_client/service_call.hpp"
#include "publish/publish_progress.hpp"

namespace varaza::publish {

inline constexpr int kUploadAttempts = 3;

struct PhotoUpload {
  const std::string& gallery_id;
  const std::string& file_name;
  std::string_view photo_jpeg;
  std::string_view thumbnail_jpeg;
};

// POSTs both JPEGs as one multipart request to <service>/galleries/<id>/photos. Transport
// failures and 408, 429 and 5xx answers are tried up to three times, announced with
// `uploadRetrying` and spaced 500 ms, then 1000 ms apart; any other status fails at once.
Result<void> upload_photo(http::Service& service, const PublishProgressCallback& progress,
                          const PhotoUpload& upload);

}  // namespace varaza::publish
