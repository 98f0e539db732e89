/*
 * upload_photo sends one POST carrying the photo and its thumbnail as two form parts under the
 * same file name, and leaves the request itself, the retries and their spacing to
 * service.carry_out. It hands over three pieces of policy: the known error codes, a fallback error
 * and a retry policy whose announcement reports each retry through `progress`.
 */
#include "publish/upload_photo.hpp"

#include <array>
#include <chrono>

#include "http_client/service_call.hpp"

namespace varaza::publish {
namespace {

// Built once on first call and shared by every upload; an answer naming one of these codes becomes
// its own AppError instead of the fallback.
const std::array<http::KnownCode, 6>& upload_codes() {
  static const std::array<http::KnownCode, 6> codes{{
      {"photoLimitReached", AppError(ErrorCode::photoLimitReached)},
      {"totalPhotoLimitReached", AppError(ErrorCode::totalPhotoLimitReached)},
      {"photoResolutionExceeded", AppError(ErrorCode::photoResolutionExceeded)},
      {"thumbnailResolutionExceeded", AppError(ErrorCode::thumbnailResolutionExceeded)},
      {"invalidPhotoData", AppError(ErrorCode::invalidPhotoData)},
      {"fileNameTooLong", AppError(ErrorCode::fileNameTooLong)},
  }};
  return codes;
}

// 408, 429 or 503 are retried; 400 or 404 fail at once.
bool is_retryable_status(long status) {
  return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

}  // namespace

Result<void> upload_photo(http::Service& service, const PublishProgressCallback& progress,
                          const PhotoUpload& upload) {
  const http::RetryPolicy retry{
      .attempts = kUploadAttempts,
      .retryable = is_retryable_status,
      .spacing = std::chrono::milliseconds(500),
      .announce = [&](int next_attempt) {
        // An empty callback is skipped, since calling an empty std::function throws.
        if (progress) {
          progress({UploadRetrying{upload.file_name, static_cast<std::uint64_t>(next_attempt),
                                   kUploadAttempts}});
        }
      }};
  const http::Fallback fallback = [&](std::string detail) {
    return AppError::with_file(ErrorCode::photoUploadFailed, upload.file_name, std::move(detail));
  };
  return service.carry_out(
      {.method = "POST",
       .path = {"/galleries/", http::Id{upload.gallery_id}, "/photos"},
       .form = {{"photos", upload.file_name, std::string(upload.photo_jpeg)},
                {"thumbnails", upload.file_name, std::string(upload.thumbnail_jpeg)}},
       .known_codes = upload_codes(),
       .fallback = &fallback,
       .retry = &retry});
}

}  // namespace varaza::publish
