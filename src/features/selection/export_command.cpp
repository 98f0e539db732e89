/*
 * Builds an export job from the command's arguments and runs it on the blocking pool. Annotation
 * media are fetched only when asked for; otherwise both fetched lists stay empty and the job
 * writes no annotation files. The selections are reduced to their file names in order, so fetched
 * positions still index them.
 */
#include "selection/export_command.hpp"

#include "runtime/runtime.hpp"
#include "selection/export_run.hpp"
#include "selection/media_fetch.hpp"
#include "selection/run_outcome.hpp"

namespace varaza::selection {

Result<void> export_selected(ExportSelectedArgs args, const runtime::AppHandle& app) {
  FetchedAnnotations fetched;
  if (args.includeAnnotations) {
    fetched =
        fetch_sidecar_annotations(args.serverUrl, args.galleryId, args.apiKey, args.selections);
  }
  std::vector<std::string> file_names;
  file_names.reserve(args.selections.size());
  // The names are moved out only after the fetch, which still reads each photo's file name.
  for (SelectedPhoto& photo : args.selections) file_names.push_back(std::move(photo.fileName));

  // The job takes everything over; the task only waits for it.
  ExportJob job{
      std::move(args.sourceFolder), std::move(args.outputFolder),
      std::move(file_names),        std::move(args.additionalExtensions),
      std::move(fetched),           ConflictSets(args.overwriteFileNames, args.skipFileNames)};
  auto ran = runtime::run_blocking([job = std::move(job), app]() mutable {
    return run_export_selected(
        std::move(job), [&app](const auto& record) { emit(app, kSelectionExportEvent, record); });
  });
  return run_outcome(std::move(ran), "(selection export)", "export");
}

}  // namespace varaza::selection
