#include "lib/dispatcher.hpp"
#include "selection/download_command.hpp"
#include "selection/export_command.hpp"
#include "selection/lists.hpp"
#include "selection/precheck.hpp"

namespace varaza {

std::span<const CommandEntry> command_table() {
  static const CommandEntry table[] = {
      {"", CommandMode::immediate, nullptr},  // placeholder until the first command lands
      {"export_selected", CommandMode::task,
       &run_command<selection::ExportSelectedArgs, &selection::export_selected>},
      {"fetch_selections", CommandMode::task,
       &run_command<selection::FetchPhotoListArgs, &selection::fetch_selections>},
      {"download_annotations", CommandMode::task,
       &run_command<selection::DownloadAnnotationsArgs, &selection::download_annotations>},
      {"fetch_annotated_photos", CommandMode::task,
       &run_command<selection::FetchPhotoListArgs, &selection::fetch_annotated_photos>},
      {"precheck_export_conflicts", CommandMode::immediate,
       &run_command<selection::PrecheckExportArgs, &selection::precheck_export_conflicts>},
      {"precheck_annotation_conflicts", CommandMode::immediate,
       &run_command<selection::PrecheckAnnotationArgs, &selection::precheck_annotation_conflicts>},
  };
  return std::span(table).subspan(1);
}

bool dispatch_command(CommandCall& call) { return dispatch_with(command_table(), call); }

void handle_command_call(CommandCall call) {
  if (!dispatch_command(call)) call.reply.reject_text(command_not_found_text(call.name));
}

}  // namespace varaza
