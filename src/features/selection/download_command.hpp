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

inline constexpr Event<AnnotationDownloadProgress> kAnnotationDownloadEvent{
    "watermark://annotation-download-progress"};

struct DownloadAnnotationsArgs {
  std::string server_url;
  std::string gallery_id;
  std::string api_key;
  std::string source_folder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> overwrite_file_names;
  std::vector<std::string> skip_file_names;

  static auto json_fields() {
    using A = DownloadAnnotationsArgs;
    return std::tuple{json::field("serverUrl", &A::server_url),
                      json::field("galleryId", &A::gallery_id),
                      json::field("apiKey", &A::api_key),
                      json::field("sourceFolder", &A::source_folder),
                      json::field("selections", &A::selections),
                      json::field("overwriteFileNames", &A::overwrite_file_names),
                      json::field("skipFileNames", &A::skip_file_names)};
  }
};

Result<void> download_annotations(DownloadAnnotationsArgs args, const AppHandle& app);

}  // namespace varaza::selection
