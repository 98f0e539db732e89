/*
 * Holds the fixed table of commands and routes each incoming call through it, rejecting unknown
 * names.
 */
#include "lib/dispatcher.hpp"

#include "commands/image_listing.hpp"

namespace varaza {

std::span<const CommandEntry> command_table() {
  static const CommandEntry table[] = {
      {"", CommandMode::immediate, nullptr},  // placeholder until the first command lands
      {"list_images", CommandMode::immediate, &run_command<ListImagesArgs, &list_images_command>},
  };
  // subspan(1) hides the empty, handler-less first entry, so dispatch sees list_images alone.
  return std::span(table).subspan(1);
}

bool dispatch_command(CommandCall& call) { return dispatch_with(command_table(), call); }

void handle_command_call(CommandCall call) {
  if (!dispatch_command(call)) call.reply.reject_text(command_not_found_text(call.name));
}

}  // namespace varaza
