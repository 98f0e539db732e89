#include "commands/dispatcher.hpp"

#include "account/account_settings.hpp"
#include "account/languages.hpp"
#include "account/logo.hpp"
#include "gallery/gallery_actions.hpp"
#include "listing/image_listing.hpp"
#include "gallery/gallery_list.hpp"
#include "publish/publish_gallery.hpp"
#include "secret_store/secret_store.hpp"
#include "selection/download_command.hpp"
#include "selection/export_command.hpp"
#include "selection/lists.hpp"
#include "selection/precheck.hpp"

namespace varaza {
namespace {

// A command whose body answers its Reply itself, later and from a thread of its own.
template <class Args, auto Body>
void run_answering(CommandCall& call) {
  auto args = read_arguments<Args>(call.name, call.args_json);
  if (!args) return call.reply.reject_text(args.error());
  Body(std::move(*args), std::move(call.reply));
}

}  // namespace

std::span<const CommandEntry> command_table() {
  static const CommandEntry table[] = {
      {"list_images", CommandMode::immediate,
       &run_command<listing::ListImagesArgs, &listing::list_images_command>},
      {"list_galleries", CommandMode::task,
       &run_command<gallery::ListGalleriesArgs, &gallery::list_galleries>},
      {"delete_gallery", CommandMode::task,
       &run_command<gallery::GalleryActionArgs, &gallery::delete_gallery>},
      {"unlock_gallery", CommandMode::task,
       &run_command<gallery::GalleryActionArgs, &gallery::unlock_gallery>},
      {"get_account_settings", CommandMode::task,
       &run_command<account::GetAccountSettingsArgs, &account::get_account_settings>},
      {"update_notification_email", CommandMode::task,
       &run_command<account::UpdateNotificationEmailArgs, &account::update_notification_email>},
      {"list_languages", CommandMode::task,
       &run_command<account::ListLanguagesArgs, &account::list_languages>},
      {"update_language", CommandMode::task,
       &run_command<account::UpdateLanguageArgs, &account::update_language>},
      {"upload_logo", CommandMode::task,
       &run_command<account::UploadLogoArgs, &account::upload_logo>},
      {"delete_account_logo", CommandMode::task,
       &run_command<account::DeleteAccountLogoArgs, &account::delete_account_logo>},
      {"publish_gallery", CommandMode::task,
       &run_command<publish::PublishArgs, &publish::publish_gallery_command>},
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
      // The API key's place in the desktop's secret store; both answer from the store's thread.
      {"read_api_key", CommandMode::immediate,
       &run_answering<secret_store::ReadApiKeyArgs, &secret_store::read_api_key>},
      {"store_api_key", CommandMode::immediate,
       &run_answering<secret_store::StoreApiKeyArgs, &secret_store::store_api_key>},
  };
  return table;
}

bool dispatch_command(CommandCall& call) { return dispatch_with(command_table(), call); }

void handle_command_call(CommandCall call) {
  if (!dispatch_command(call)) call.reply.reject_text(command_not_found_text(call.name));
}

}  // namespace varaza
