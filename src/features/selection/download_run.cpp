/*
 * Writes fetched annotation media as files into the source folder itself. run_download_annotations
 * checks the folder first, so a bad folder answers an error and emits no record. Then
 * write_annotation_files clears partial leftovers and expands each annotation into its planned
 * files. It reports the fetch failures before the writes, under one running index and a total
 * fixed up front.
 */
#include "selection/download_run.hpp"

#include "selection/annotation_names.hpp"
#include "selection/file_queries.hpp"
#include "selection/partial_file.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

namespace {

FileCounts write_annotation_files(const FilePath& folder, const FetchedAnnotations& fetched,
                                  const ConflictSets& conflicts, const DownloadEmitter& emit) {
  remove_partial_leftovers(folder);
  // The guard is built over the folder being written, which here is also the folder of the
  // originals; the conflict-aware writer consults it on every write below.
  const OriginalsGuard originals(folder);
  std::vector<PlannedFile> planned;
  for (const SidecarAnnotation& annotation : fetched.annotations) {
    for (PlannedFile& file : planned_annotation_files(annotation))
      planned.push_back(std::move(file));
  }
  // The total counts fetch failures plus planned files, not photos: 2 failures and 3 annotations
  // yielding 5 files give total 7, with the failures as items 1 and 2 and the files as items 3 to
  // 7.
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
    // A planned name is a stem and a fixed suffix, any extension checked, so it is always
    // a plain file name and the join cannot fail.
    auto outcome =
        write_bytes_with_conflict_policy(FilePath::in_folder(folder, file.name).value(),
                                         file.content, conflicts.policy_for(file.name), originals);
    if (!outcome) {
      ++counts.failed;
      emit(progress::FileFailed{
          file.name, index, total, {to_app_error(outcome.error(), file.name)}});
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

}  // namespace

Result<FileCounts> run_download_annotations(const std::string& source_folder,
                                            const FetchedAnnotations& fetched,
                                            const ConflictSets& conflicts,
                                            const DownloadEmitter& emit) {
  return checked_source_folder(source_folder).transform([&](const FilePath& folder) {
    return write_annotation_files(folder, fetched, conflicts, emit);
  });
}

}  // namespace varaza::selection
