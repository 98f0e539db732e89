#pragma once
// Publishing one folder of photos as a new gallery: create it, then process and upload the
// photos one after another, reporting progress.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/app_error.hpp"
#include "runtime/events.hpp"
#include "publish/publish_progress.hpp"
#include "watermark/watermark_preset.hpp"

namespace varaza::publish {

// Read in this order; the first unreadable one refuses the call.
struct PublishArgs {
  std::string serverUrl;
  std::string publicBaseUrl;
  std::string name;
  std::optional<std::string> subtitle;
  std::optional<std::string> date;
  std::optional<std::string> clientReference;
  std::optional<std::uint32_t> targetSelectionCount;
  std::optional<std::string> style;
  bool allowTextAnnotations = false;
  bool allowAudioAnnotations = false;
  bool allowDrawingAnnotations = false;
  std::string sourceFolder;
  std::vector<std::string> extensions;
  watermark::WatermarkPreset preset;
  std::string apiKey;

  static auto json_fields() {
    using A = PublishArgs;
    return std::tuple{json::field("serverUrl", &A::serverUrl),
                      json::field("publicBaseUrl", &A::publicBaseUrl),
                      json::field("name", &A::name),
                      json::field("subtitle", &A::subtitle),
                      json::field("date", &A::date),
                      json::field("clientReference", &A::clientReference),
                      json::field("targetSelectionCount", &A::targetSelectionCount),
                      json::field("style", &A::style),
                      json::field("allowTextAnnotations", &A::allowTextAnnotations),
                      json::field("allowAudioAnnotations", &A::allowAudioAnnotations),
                      json::field("allowDrawingAnnotations", &A::allowDrawingAnnotations),
                      json::field("sourceFolder", &A::sourceFolder),
                      json::field("extensions", &A::extensions),
                      json::field("preset", &A::preset),
                      json::field("apiKey", &A::apiKey)};
  }
};

struct PublishResult {
  std::string galleryId;
  std::string url;
  static auto json_fields() {
    return std::tuple{json::field("galleryId", &PublishResult::galleryId),
                      json::field("url", &PublishResult::url)};
  }
};

// The public site's address without trailing "/", then "/g/" and the token.
std::string share_link(std::string_view public_base_url, std::string_view access_token);

// The whole publish. No record is reported before the gallery exists; from `started` on,
// a failure is reported as `interrupted` before it is answered.
Result<PublishResult> run_publish(PublishArgs args, const PublishProgressCallback& progress);

// The command `publish_gallery`: run_publish broadcasting on "watermark://publish-progress".
Result<PublishResult> publish_gallery_command(PublishArgs args, const runtime::AppHandle& app);

}  // namespace varaza::publish
