#include "selection/export_command.hpp"

#include "runtime/runtime.hpp"
#include "selection/export_run.hpp"
#include "selection/media_fetch.hpp"
#include "selection/run_outcome.hpp"

namespace varaza::selection {

Result<void> export_selected(ExportSelectedArgs args, const AppHandle& app) {
  FetchedAnnotations fetched;
  if (args.include_annotations) {
    fetched = fetch_sidecar_annotations(args.server_url, args.gallery_id, args.api_key, args.selections);
  }
  std::vector<std::string> file_names;
  file_names.reserve(args.selections.size());
  for (SelectedPhoto& photo : args.selections) file_names.push_back(std::move(photo.file_name));

  // The job takes everything over; the task only waits for it.
  ExportJob job{std::move(args.source_folder),
                std::move(args.output_folder),
                std::move(file_names),
                std::move(args.additional_extensions),
                std::move(fetched),
                ConflictSets(args.overwrite_file_names, args.skip_file_names)};
  auto ran = runtime::run_blocking([job = std::move(job), app]() mutable {
    return run_export_selected(std::move(job), [&app](const auto& record) {
      emit(app, kSelectionExportEvent, record);
    });
  });
  return run_outcome(std::move(ran), "(selection export)", "export");
}

}  // namespace varaza::selection
