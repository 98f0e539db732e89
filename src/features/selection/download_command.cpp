/*
 * Fetches every selected photo's annotation media on the calling thread. It then hands the media,
 * the source folder and the conflict answers to a blocking job, which writes the files and emits
 * each progress record under the download event. run_outcome turns the job's result into the
 * command's answer.
 */
#include "selection/download_command.hpp"

#include "runtime/runtime.hpp"
#include "selection/download_run.hpp"
#include "selection/media_fetch.hpp"
#include "selection/run_outcome.hpp"

namespace varaza::selection {

Result<void> download_annotations(DownloadAnnotationsArgs args, const runtime::AppHandle& app) {
  FetchedAnnotations fetched =
      fetch_sidecar_annotations(args.serverUrl, args.galleryId, args.apiKey, args.selections);
  ConflictSets conflicts(args.overwriteFileNames, args.skipFileNames);
  // The job takes the fetched media over; the task only waits for it.
  auto ran = runtime::run_blocking([source_folder = std::move(args.sourceFolder),
                                    fetched = std::move(fetched), conflicts = std::move(conflicts),
                                    app] {
    return run_download_annotations(source_folder, fetched, conflicts, [&app](const auto& record) {
      emit(app, kAnnotationDownloadEvent, record);
    });
  });
  return run_outcome(std::move(ran), "(annotation download)", "annotation download");
}

}  // namespace varaza::selection
