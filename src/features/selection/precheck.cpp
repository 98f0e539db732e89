/*
 * Finds which destination names an export or an annotation download would find already taken. Each
 * public entry first checks the source folder, passing its error on unchanged, and only then lists
 * the taken names photo by photo. For an export, it looks in the output folder for the photo
 * itself, its companions from one listing of the source folder, and, when asked, its planned
 * annotation files. For a download, it looks for the annotation files in the source folder itself.
 */
#include "selection/precheck.hpp"

#include "selection/annotation_names.hpp"
#include "selection/file_queries.hpp"
#include "selection/sidecar_index.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {
namespace {

// An empty folder text names no folder (the export refuses it), so nothing in the
// working folder is ever reported; nor is anything for a name that is not plain.
bool exists_in(const FilePath* folder, std::string_view name) {
  if (!folder || folder->text().empty()) return false;
  auto path = FilePath::in_folder(*folder, name);
  return path && path_exists(*path);
}

std::vector<std::string> existing_export_names(const FilePath& source,
                                               const PrecheckExportArgs& args) {
  const ExtensionSet extensions = normalize_extensions(args.additionalExtensions);
  // Without extensions no companion can match, so the source folder is not listed at all.
  const SidecarIndex index =
      extensions.empty() ? SidecarIndex{} : build_sidecar_index(source, extensions);
  const std::optional<FilePath> output_folder = FilePath::from_text(args.outputFolder);
  // When the output folder text yields no path, the null pointer makes every lookup below report
  // nothing.
  const FilePath* output = output_folder ? &*output_folder : nullptr;
  std::vector<std::string> found;
  for (const SelectedPhoto& photo : args.selections) {
    // A photo whose name is not plain is skipped whole, its companions and annotation files
    // included.
    if (!plain_file_name(photo.fileName)) continue;
    if (exists_in(output, photo.fileName)) found.push_back(photo.fileName);
    for (const SidecarFile* companion :
         sidecar_source_paths_for(photo.fileName, index, extensions)) {
      if (exists_in(output, companion->name)) found.push_back(companion->name);
    }
    if (!args.includeAnnotations) continue;
    for (std::string& name : planned_annotation_names(photo.fileName, photo.annotation)) {
      if (exists_in(output, name)) found.push_back(std::move(name));
    }
  }
  return found;
}

std::vector<std::string> existing_annotation_names(const FilePath& source,
                                                   const PrecheckAnnotationArgs& args) {
  std::vector<std::string> found;
  for (const SelectedPhoto& photo : args.selections) {
    for (std::string& name : planned_annotation_names(photo.fileName, photo.annotation)) {
      if (exists_in(&source, name)) found.push_back(std::move(name));
    }
  }
  return found;
}

}  // namespace

Result<std::vector<std::string>> precheck_export_conflicts(PrecheckExportArgs args) {
  return checked_source_folder(args.sourceFolder).transform([&](const FilePath& source) {
    return existing_export_names(source, args);
  });
}

Result<std::vector<std::string>> precheck_annotation_conflicts(PrecheckAnnotationArgs args) {
  return checked_source_folder(args.sourceFolder).transform([&](const FilePath& source) {
    return existing_annotation_names(source, args);
  });
}

}  // namespace varaza::selection
