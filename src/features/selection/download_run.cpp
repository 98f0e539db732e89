#include "selection/download_run.hpp"

#include "selection/annotation_names.hpp"
#include "selection/file_queries.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

Result<FileCounts> run_download_annotations(const std::string& source_folder,
                                            const FetchedAnnotations& fetched,
                                            const ConflictSets& conflicts,
                                            const DownloadEmitter& emit) {
  if (!is_directory(source_folder)) {
    return unexpected(AppError::with_path(ErrorCode::notADirectory, source_folder));
  }
  std::vector<PlannedFile> planned;
  for (const SidecarAnnotation& annotation : fetched.annotations) {
    for (PlannedFile& file : planned_annotation_files(annotation)) planned.push_back(std::move(file));
  }
  const std::uint64_t total = fetched.failures.size() + planned.size();
  emit(progress::Started{total});
  FileCounts counts;
  std::uint64_t index = 0;
  for (const FetchFailure& failure : fetched.failures) {
    ++counts.failed;
    emit(progress::FileFailed{failure.file_name, ++index, total, {failure.error.clone()}});
  }
  for (const PlannedFile& file : planned) {
    ++index;
    auto outcome = write_bytes_with_conflict_policy(join_path(source_folder, file.name),
                                                    file.content, conflicts.policy_for(file.name));
    if (!outcome) {
      ++counts.failed;
      emit(progress::FileFailed{file.name, index, total, {to_app_error(outcome.error(), file.name)}});
    } else if (*outcome == WriteOutcome::written) {
      ++counts.succeeded;
      emit(progress::FileDone{file.name, index, total});
    } else {
      ++counts.skipped;
      emit(progress::FileSkipped{file.name, index, total});
    }
  }
  emit(counts);
  return counts;
}

}  // namespace varaza::selection
