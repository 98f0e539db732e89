#include "publish/upload_photo.hpp"

#include <array>
#include <chrono>

#include "http_client/classify.hpp"
#include "runtime/runtime.hpp"

namespace varaza {
namespace {

const std::array<KnownCode, 6>& upload_codes() {
  static const std::array<KnownCode, 6> codes{{
      {"photoLimitReached", AppError(ErrorCode::photoLimitReached)},
      {"totalPhotoLimitReached", AppError(ErrorCode::totalPhotoLimitReached)},
      {"photoResolutionExceeded", AppError(ErrorCode::photoResolutionExceeded)},
      {"thumbnailResolutionExceeded", AppError(ErrorCode::thumbnailResolutionExceeded)},
      {"invalidPhotoData", AppError(ErrorCode::invalidPhotoData)},
      {"fileNameTooLong", AppError(ErrorCode::fileNameTooLong)},
  }};
  return codes;
}

bool is_retryable_status(long status) {
  return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

}  // namespace

Result<void> upload_photo(http::Client& client, const PublishProgressCallback& progress,
                          const PhotoUpload& upload) {
  auto segment = http::path_segment(upload.gallery_id);
  auto upload_failed = [&](std::string detail) {
    return AppError::with_file(ErrorCode::photoUploadFailed, upload.file_name, std::move(detail));
  };
  if (!segment) return unexpected(upload_failed(segment.error()));
  const std::string url = upload.base + "/galleries/" + *segment + "/photos";

  std::string last_message;
  for (int attempt = 1;; ++attempt) {
    // A fresh form each attempt, so each carries a new boundary and the same bytes.
    http::Request request{.method = "POST",
                          .url = url,
                          .bearer = upload.api_key,
                          .form = {{"photos", upload.file_name, std::string(upload.photo_jpeg)},
                                   {"thumbnails", upload.file_name,
                                    std::string(upload.thumbnail_jpeg)}}};
    auto answer = client.send(request);
    if (!answer) {
      last_message = std::move(answer).error();
    } else if (answer->status >= 200 && answer->status <= 299) {
      return {};
    } else if (is_retryable_status(answer->status)) {
      last_message = "HTTP " + std::to_string(answer->status) + " " +
                     std::string(reason_phrase(answer->status));
    } else {
      std::optional<std::string> text;
      if (!answer->body_error) text = http::decode_text(answer->body, answer->header("Content-Type"));
      return unexpected(classify_known_error(answer->status, text, upload_codes(), upload_failed));
    }
    if (attempt == kUploadAttempts) {
      return unexpected(upload_failed(last_message + " (after 3 attempts)"));
    }
    if (progress) {
      progress({UploadRetrying{upload.file_name, static_cast<std::uint64_t>(attempt + 1),
                               kUploadAttempts}});
    }
    runtime::sleep_for(std::chrono::milliseconds(attempt * 500));
  }
}

}  // namespace varaza
