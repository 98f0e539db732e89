#include "selection/precheck.hpp"

#include "selection/annotation_names.hpp"
#include "selection/file_queries.hpp"
#include "selection/sidecar_index.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {
namespace {

// An empty folder text names no folder (the export refuses it), so nothing in the
// working folder is ever reported.
bool exists_in(const std::string& folder, std::string_view name) {
  return !folder.empty() && path_exists(join_path(folder, name));
}

}  // namespace

Result<std::vector<std::string>> precheck_export_conflicts(PrecheckExportArgs args) {
  if (!is_directory(args.source_folder)) {
    return unexpected(AppError::with_path(ErrorCode::notADirectory, args.source_folder));
  }
  const ExtensionSet extensions = normalize_extensions(args.additional_extensions);
  const SidecarIndex index =
      extensions.empty() ? SidecarIndex{} : build_sidecar_index(args.source_folder, extensions);
  const std::string& output = args.output_folder;
  std::vector<std::string> found;
  for (const SelectedPhoto& photo : args.selections) {
    auto component = plain_file_name(photo.file_name);
    if (!component) continue;
    if (exists_in(output, *component)) found.push_back(photo.file_name);
    for (const SidecarFile* companion : sidecar_source_paths_for(photo.file_name, index, extensions)) {
      if (exists_in(output, companion->name)) found.push_back(companion->name);
    }
    if (!args.include_annotations) continue;
    for (std::string& name : planned_annotation_names(photo.file_name, photo.annotation)) {
      if (exists_in(output, name)) found.push_back(std::move(name));
    }
  }
  return found;
}

Result<std::vector<std::string>> precheck_annotation_conflicts(PrecheckAnnotationArgs args) {
  if (!is_directory(args.source_folder)) {
    return unexpected(AppError::with_path(ErrorCode::notADirectory, args.source_folder));
  }
  std::vector<std::string> found;
  for (const SelectedPhoto& photo : args.selections) {
    for (std::string& name : planned_annotation_names(photo.file_name, photo.annotation)) {
      if (exists_in(args.source_folder, name)) found.push_back(std::move(name));
    }
  }
  return found;
}

}  // namespace varaza::selection
