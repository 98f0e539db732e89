#pragma once
// The command `export_selected`: fetches the annotation media when they are wanted, then
// does the file work as one blocking job that reports on
// "watermark://selection-export-progress". Answers null however many files failed.
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"
#include "runtime/events.hpp"
#include "selection/progress.hpp"
#include "selection/records.hpp"

namespace varaza::selection {

inline constexpr Event<SelectionExportProgress> kSelectionExportEvent{
    "watermark://selection-export-progress"};

struct ExportSelectedArgs {
  std::string server_url;
  std::string gallery_id;
  std::string api_key;
  std::string source_folder;
  std::string output_folder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> additional_extensions;
  bool include_annotations = false;
  std::vector<std::string> overwrite_file_names;
  std::vector<std::string> skip_file_names;

  static auto json_fields() {
    using A = ExportSelectedArgs;
    return std::tuple{json::field("serverUrl", &A::server_url),
                      json::field("galleryId", &A::gallery_id),
                      json::field("apiKey", &A::api_key),
                      json::field("sourceFolder", &A::source_folder),
                      json::field("outputFolder", &A::output_folder),
                      json::field("selections", &A::selections),
                      json::field("additionalExtensions", &A::additional_extensions),
                      json::field("includeAnnotations", &A::include_annotations),
                      json::field("overwriteFileNames", &A::overwrite_file_names),
                      json::field("skipFileNames", &A::skip_file_names)};
  }
};

Result<void> export_selected(ExportSelectedArgs args, const AppHandle& app);

}  // namespace varaza::selection
