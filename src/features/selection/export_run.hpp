#pragma once
// The file work of an export: the selected originals, their companion files and their
// annotation files into the export folder, each under the user's conflict answers, one
// progress record per file. Blocking: run it on the blocking pool.
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "selection/annotation_names.hpp"
#include "selection/conflict_policy.hpp"
#include "selection/progress.hpp"
#include "selection/sidecar_annotation.hpp"

namespace varaza::selection {

using ExportEmitter = ProgressEmitter<SelectionExportProgress>;

struct ExportJob {
  std::string source_folder;
  std::string output_folder;
  std::vector<std::string> file_names;  // the selected photos, in order
  std::vector<std::string> additional_extensions;
  FetchedAnnotations fetched;  // positions index `file_names`
  ConflictSets conflicts;
};

// The photo counts, or `notADirectory`, `outputDirUnavailable` or
// `exportOutputSameAsSource` before any record. One file's failure never stops the run.
Result<FileCounts> run_export_selected(ExportJob job, const ExportEmitter& emit);

// One photo: `unsafeFileName` unless a plain file name, `sourcePhotoMissing` unless a
// regular file; the policy is looked up by the whole text `file_name`. `originals` keeps
// an overwrite from reaching a file of the source folder through a link.
Result<WriteOutcome> copy_one(const FilePath& source_folder, const FilePath& output_folder,
                              const std::string& file_name, const ConflictSets& conflicts,
                              const OriginalsGuard& originals);

// Writes one annotation file into the export folder and emits its sidecar record.
void write_one_annotation_sidecar(const FilePath& output_folder, const PlannedFile& file,
                                  const ConflictSets& conflicts, const OriginalsGuard& originals,
                                  const ExportEmitter& emit);

}  // namespace varaza::selection
