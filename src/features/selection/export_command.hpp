/*
 * Declares export_selected, the event it reports on, and the argument record the page sends; the
 * record's json_fields table ties each JSON key to the field of the same spelling.
 */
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

inline constexpr runtime::Event<SelectionExportProgress> kSelectionExportEvent{
    "watermark://selection-export-progress"};

struct ExportSelectedArgs {
  std::string serverUrl;
  std::string galleryId;
  std::string apiKey;
  std::string sourceFolder;
  std::string outputFolder;
  // Only the file names of these reach the file work; the rest of each photo feeds the annotation
  // fetch.
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> additionalExtensions;
  // When false, no annotation media are fetched and no annotation files are written.
  bool includeAnnotations = false;
  // Overwrite and skip answers by file name, looked up through ConflictSets for photos, companions
  // and annotation files alike.
  std::vector<std::string> overwriteFileNames;
  std::vector<std::string> skipFileNames;

  static auto json_fields() {
    using A = ExportSelectedArgs;
    return std::tuple{json::field("serverUrl", &A::serverUrl),
                      json::field("galleryId", &A::galleryId),
                      json::field("apiKey", &A::apiKey),
                      json::field("sourceFolder", &A::sourceFolder),
                      json::field("outputFolder", &A::outputFolder),
                      json::field("selections", &A::selections),
                      json::field("additionalExtensions", &A::additionalExtensions),
                      json::field("includeAnnotations", &A::includeAnnotations),
                      json::field("overwriteFileNames", &A::overwriteFileNames),
                      json::field("skipFileNames", &A::skipFileNames)};
  }
};

Result<void> export_selected(ExportSelectedArgs args, const runtime::AppHandle& app);

}  // namespace varaza::selection
