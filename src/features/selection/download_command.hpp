#pragma once
// The command `download_annotations`: fetches every photo's annotation media, then writes
// the annotation files beside the originals in the source folder as one blocking job that
// reports on "watermark://annotation-download-progress".
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"
#include "runtime/events.hpp"
#include "selection/progress.hpp"
#include "selection/records.hpp"

namespace varaza::selection {

inline constexpr runtime::Event<AnnotationDownloadProgress> kAnnotationDownloadEvent{
    "watermark://annotation-download-progress"};

struct DownloadAnnotationsArgs {
  std::string serverUrl;
  std::string galleryId;
  std::string apiKey;
  std::string sourceFolder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> overwriteFileNames;
  std::vector<std::string> skipFileNames;

  static auto json_fields() {
    using A = DownloadAnnotationsArgs;
    return std::tuple{json::field("serverUrl", &A::serverUrl),
                      json::field("galleryId", &A::galleryId),
                      json::field("apiKey", &A::apiKey),
                      json::field("sourceFolder", &A::sourceFolder),
                      json::field("selections", &A::selections),
                      json::field("overwriteFileNames", &A::overwriteFileNames),
                      json::field("skipFileNames", &A::skipFileNames)};
  }
};

Result<void> download_annotations(DownloadAnnotationsArgs args, const runtime::AppHandle& app);

}  // namespace varaza::selection
