/*
 * Each record type carries its tag as a static constant `status` and lists only its data members
 * in json_fields, so the tag is never a member to set by hand. PublishProgress unites the five
 * types, kPublishProgressEvent ties that union to the event name, and PublishProgressCallback lets
 * run_publish report the same records to any caller. A run sends started first, then photoUploaded
 * and uploadRetrying as photos go, and ends with finished or interrupted.
 */
#pragma once
// The records a publish broadcasts on "watermark://publish-progress", tagged by `status`.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "runtime/events.hpp"

namespace varaza::publish {

// Sent once the gallery exists; `total` is the number of photos the run will upload.
struct PublishStarted {
  static constexpr std::string_view status = "started";
  std::uint64_t total = 0;
  static auto json_fields() { return std::tuple{json::field("total", &PublishStarted::total)}; }
};

struct PhotoUploaded {
  static constexpr std::string_view status = "photoUploaded";
  std::string fileName;
  std::uint64_t index = 0;  // 1-based position in the list
  std::uint64_t total = 0;
  static auto json_fields() {
    return std::tuple{json::field("fileName", &PhotoUploaded::fileName),
                      json::field("index", &PhotoUploaded::index),
                      json::field("total", &PhotoUploaded::total)};
  }
};

struct UploadRetrying {
  static constexpr std::string_view status = "uploadRetrying";
  std::string fileName;
  std::uint64_t attempt = 0;  // the attempt about to start
  // The number of tries allowed in all; upload_photo sets it to kUploadAttempts (3), so the first
  // retry reads attempt 2 of 3.
  std::uint64_t attempts = 0;
  static auto json_fields() {
    return std::tuple{json::field("fileName", &UploadRetrying::fileName),
                      json::field("attempt", &UploadRetrying::attempt),
                      json::field("attempts", &UploadRetrying::attempts)};
  }
};

// Sent in place of finished when a failure comes after started, before that failure is answered.
struct PublishInterrupted {
  static constexpr std::string_view status = "interrupted";
  std::string galleryId;
  std::string galleryName;
  std::uint64_t uploaded = 0;  // photos uploaded before the failing one
  std::uint64_t total = 0;
  std::string url;
  static auto json_fields() {
    return std::tuple{json::field("galleryId", &PublishInterrupted::galleryId),
                      json::field("galleryName", &PublishInterrupted::galleryName),
                      json::field("uploaded", &PublishInterrupted::uploaded),
                      json::field("total", &PublishInterrupted::total),
                      json::field("url", &PublishInterrupted::url)};
  }
};

struct PublishFinished {
  static constexpr std::string_view status = "finished";
  std::string galleryId;
  std::string url;
  static auto json_fields() {
    return std::tuple{json::field("galleryId", &PublishFinished::galleryId),
                      json::field("url", &PublishFinished::url)};
  }
};

using PublishProgress = json::StatusTagged<PublishStarted, PhotoUploaded, UploadRetrying,
                                           PublishInterrupted, PublishFinished>;

inline constexpr runtime::Event<PublishProgress> kPublishProgressEvent{
    "watermark://publish-progress"};

using PublishProgressCallback = std::function<void(const PublishProgress&)>;

}  // namespace varaza::publish
