#pragma once
// Which destination names an export or an annotation download would find taken, so the
// page can ask the user about each. Looks only; creates and writes nothing.
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"
#include "selection/records.hpp"

namespace varaza::selection {

struct PrecheckExportArgs {
  std::string sourceFolder;
  std::string outputFolder;
  std::vector<SelectedPhoto> selections;
  std::vector<std::string> additionalExtensions;
  bool includeAnnotations = false;

  static auto json_fields() {
    return std::tuple{
        json::field("sourceFolder", &PrecheckExportArgs::sourceFolder),
        json::field("outputFolder", &PrecheckExportArgs::outputFolder),
        json::field("selections", &PrecheckExportArgs::selections),
        json::field("additionalExtensions", &PrecheckExportArgs::additionalExtensions),
        json::field("includeAnnotations", &PrecheckExportArgs::includeAnnotations)};
  }
};

struct PrecheckAnnotationArgs {
  std::string sourceFolder;
  std::vector<SelectedPhoto> selections;

  static auto json_fields() {
    return std::tuple{json::field("sourceFolder", &PrecheckAnnotationArgs::sourceFolder),
                      json::field("selections", &PrecheckAnnotationArgs::selections)};
  }
};

// The existing names in the export folder, photo by photo (the photo, its companions,
// its annotation files), unsorted and with repeats. A missing export folder gives [].
Result<std::vector<std::string>> precheck_export_conflicts(PrecheckExportArgs args);

// The existing annotation file names in the source folder, photo by photo.
Result<std::vector<std::string>> precheck_annotation_conflicts(PrecheckAnnotationArgs args);

}  // namespace varaza::selection
