/*
 * Builds the application's one table of commands, pairing each name with how it runs (on the
 * calling thread or in a task of its own) and how its arguments and answer are described. Dispatch
 * and the contract for the page are both read from this table, so a command added here is at once
 * callable and described, in table order. Most entries answer from the body's return value through
 * run_command. The two secret-store entries go through run_answering instead, which passes the
 * Reply to the body. describe_contract adds three events and the error shapes to the commands.
 */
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

// The described answer type is deduced through AnswerOf from Args and Body, so the contract
// follows the body's own signature and is never written out by hand.
template <class Args, auto Body>
constexpr CommandEntry command(std::string_view name, CommandMode mode) {
  return {name, mode, &run_command<Args, Body>, &describe_command<Args, AnswerOf<Args, Body>>};
}

// A command whose body answers its Reply itself, later and from a thread of its own.
template <class Args, auto Body>
void run_answering(CommandCall& call) {
  // Arguments are parsed against Args before anything else runs. A parse failure rejects the Reply
  // with its text, and the body never runs.
  auto args = read_arguments<Args>(call.name, call.args_json);
  if (!args) return call.reply.reject_text(args.error());
  // After this move the body owns the Reply and is the only one left able to answer the call.
  Body(std::move(*args), std::move(call.reply));
}

// Answer is named explicitly because the body answers through the Reply, so no return type is
// there to deduce it from.
template <class Args, class Answer, auto Body>
constexpr CommandEntry answering_command(std::string_view name) {
  // Mode is fixed to immediate, so dispatch parses the arguments and hands over the Reply on the
  // calling thread without spawning a task.
  return {name, CommandMode::immediate, &run_answering<Args, Body>,
          &describe_command<Args, Answer>};
}

template <class Record>
void describe_event(json::Description& events, const runtime::Event<Record>& event) {
  // Each event is keyed by its name and described by the JSON shape of its record type.
  events[std::string(event.name)] = json::kind_of<Record>();
}

}  // namespace

std::span<const CommandEntry> command_table() {
  // A function-local static is built once, on the first call, with thread-safe initialisation, so
  // the returned span stays valid for the whole program.
  static const CommandEntry table[] = {
      command<listing::ListImagesArgs, &listing::list_images_command>("list_images",
                                                                      CommandMode::immediate),
      command<gallery::ListGalleriesArgs, &gallery::list_galleries>("list_galleries",
                                                                    CommandMode::task),
      command<gallery::GalleryActionArgs, &gallery::delete_gallery>("delete_gallery",
                                                                    CommandMode::task),
      command<gallery::GalleryActionArgs, &gallery::unlock_gallery>("unlock_gallery",
                                                                    CommandMode::task),
      command<account::GetAccountSettingsArgs, &account::get_account_settings>(
          "get_account_settings", CommandMode::task),
      command<account::UpdateNotificationEmailArgs, &account::update_notification_email>(
          "update_notification_email", CommandMode::task),
      command<account::ListLanguagesArgs, &account::list_languages>("list_languages",
                                                                    CommandMode::task),
      command<account::UpdateLanguageArgs, &account::update_language>("update_language",
                                                                      CommandMode::task),
      command<account::UploadLogoArgs, &account::upload_logo>("upload_logo", CommandMode::task),
      command<account::DeleteAccountLogoArgs, &account::delete_account_logo>("delete_account_logo",
                                                                             CommandMode::task),
      command<publish::PublishArgs, &publish::publish_gallery_command>("publish_gallery",
                                                                       CommandMode::task),
      command<selection::ExportSelectedArgs, &selection::export_selected>("export_selected",
                                                                          CommandMode::task),
      command<selection::FetchPhotoListArgs, &selection::fetch_selections>("fetch_selections",
                                                                           CommandMode::task),
      command<selection::DownloadAnnotationsArgs, &selection::download_annotations>(
          "download_annotations", CommandMode::task),
      command<selection::FetchPhotoListArgs, &selection::fetch_annotated_photos>(
          "fetch_annotated_photos", CommandMode::task),
      command<selection::PrecheckExportArgs, &selection::precheck_export_conflicts>(
          "precheck_export_conflicts", CommandMode::immediate),
      command<selection::PrecheckAnnotationArgs, &selection::precheck_annotation_conflicts>(
          "precheck_annotation_conflicts", CommandMode::immediate),
      // The API key's place in the desktop's secret store; both answer from the store's thread.
      answering_command<secret_store::ReadApiKeyArgs, std::optional<std::string>,
                        &secret_store::read_api_key>("read_api_key"),
      answering_command<secret_store::StoreApiKeyArgs, void, &secret_store::store_api_key>(
          "store_api_key"),
  };
  return table;
}

// Walks the same table that dispatch uses, so the contract lists exactly the names a call can
// reach.
json::Description describe_contract() {
  json::Description commands = json::Description::object();
  for (const CommandEntry& entry : command_table()) {
    commands[std::string(entry.name)] = entry.contract();
  }
  json::Description events = json::Description::object();
  describe_event(events, publish::kPublishProgressEvent);
  describe_event(events, selection::kSelectionExportEvent);
  describe_event(events, selection::kAnnotationDownloadEvent);
  json::Description errors = json::Description::object();
  for (const ErrorShape& shape : kErrorShapes) {
    // Every error code gets an array, even one that carries no text fields, in which case the
    // array stays empty.
    json::Description& fields = errors[std::string(shape.code)] = json::Description::array();
    for (const ErrorTextField& field : kErrorTextFields) {
      // `carried` points to a member of ErrorShape that says whether this code carries the field.
      // Names are added in kErrorTextFields order.
      if (shape.*field.carried) fields.push_back(std::string(field.name));
    }
  }
  // The three sections of the contract the page reads.
  return {{"commands", std::move(commands)},
          {"events", std::move(events)},
          {"errors", std::move(errors)}};
}

// dispatch_with takes the first entry whose name matches exactly. Table order therefore decides
// which entry runs if a name ever appears twice.
bool dispatch_command(CommandCall& call) { return dispatch_with(command_table(), call); }

void handle_command_call(CommandCall call) {
  // The call is owned here by value, and dispatch may move it into a task. A name that is not
  // found is rejected with text such as "Command foo not found".
  if (!dispatch_command(call)) call.reply.reject_text(command_not_found_text(call.name));
}

}  // namespace varaza
