/*
 * Opens the desktop's file or folder chooser for "plugin:dialog|open" and answers with the chosen
 * path. handle parses the arguments with with_arguments, and show_open_dialog builds a modal
 * native chooser from them, then hands the chooser and the reply, as an OpenDialog, to the
 * response signal through a raw pointer. on_response takes that ownership back, resolves the reply
 * with the path or null, and posts the chooser's release to the main loop. The parent window comes
 * from the host in initialise, which must run before the first call.
 */
#include "shell/dialog_plugin.hpp"

#include <optional>
#include <vector>

#include "shell/dialog_patterns.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/main_thread.hpp"
#include "shell/plugin_command.hpp"

namespace varaza::shell {
namespace {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  // Maps the JSON keys "name" and "extensions" onto the members for the argument parser.
  static auto json_fields() {
    return std::tuple{json::field("name", &DialogFilter::name),
                      json::field("extensions", &DialogFilter::extensions)};
  }
};

struct OpenDialogOptions {
  std::optional<bool> directory;  // choose a folder rather than a file
  std::optional<bool> multiple;
  std::optional<std::string> defaultPath;
  std::optional<std::vector<DialogFilter>> filters;  // files only
  std::optional<std::string> title;
  static auto json_fields() {
    return std::tuple{json::field("directory", &OpenDialogOptions::directory),
                      json::field("multiple", &OpenDialogOptions::multiple),
                      json::field("defaultPath", &OpenDialogOptions::defaultPath),
                      json::field("filters", &OpenDialogOptions::filters),
                      json::field("title", &OpenDialogOptions::title)};
  }
};

struct OpenDialogArgs {
  OpenDialogOptions options;
  // The page's arguments carry the options under an "options" key.
  static auto json_fields() { return std::tuple{json::field("options", &OpenDialogArgs::options)}; }
};

// The dialog opens where the default path points: in a folder it names, on a file it
// names, or else in the folder that would hold it.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool folder) {
  // Example: a "/home/u/notes.txt" that does not exist opens in "/home/u" when that folder exists;
  // in folder mode an existing file goes the same way, to its folder.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (!folder && g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  } else {
    glib::GCharPtr parent(g_path_get_dirname(path.c_str()));
    if (g_file_test(parent.get(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, parent.get());
    }
  }
}

struct OpenDialog {
  glib::GObjectPtr<GtkFileChooserNative> chooser;
  runtime::Reply reply;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the OpenDialog released when the signal was connected; it is freed when this
  // returns.
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  glib::GCharPtr chosen(response == GTK_RESPONSE_ACCEPT
                            ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                            : nullptr);
  // Cancelling, closing the dialog, or a choice with no local file name all answer null rather
  // than rejecting.
  open->reply.resolve(chosen ? json::to_text(std::string_view(chosen.get())) : "null");
  // Let go of once the dialog's own signal emission is over, with the work that holds it.
  post_to_main([chooser = std::shared_ptr<GtkFileChooserNative>(std::move(open->chooser))] {});
}

// Modal to the window, but shown without a nested loop: the main loop, and with it every
// other command and event, goes on while the user chooses.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, runtime::Reply reply) {
  // Only one choice at a time: a request for several is refused before any dialog opens.
  if (options.multiple.value_or(false)) {
    reply.reject_text("choosing several files at once is not supported");
    return;
  }
  const bool folder = options.directory.value_or(false);
  const std::string title = options.title.value_or(folder ? "Choose a folder" : "Open a file");
  glib::GObjectPtr<GtkFileChooserNative> chooser(gtk_file_chooser_native_new(
      title.c_str(), parent,
      folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      folder ? "_Select" : "_Open", "_Cancel"));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
  auto* file_chooser = GTK_FILE_CHOOSER(chooser.get());
  // Filters apply to files only, so a folder chooser ignores them. Each extension becomes a
  // case-insensitive glob, so "PNG" matches "logo.png".
  if (!folder && options.filters) {
    for (const DialogFilter& wanted : *options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, wanted.name.c_str());
      for (const std::string& extension : wanted.extensions) {
        gtk_file_filter_add_pattern(filter, case_insensitive_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(file_chooser, filter);  // takes the floating reference
    }
  }
  if (options.defaultPath) apply_default_path(file_chooser, *options.defaultPath, folder);

  auto* native = GTK_NATIVE_DIALOG(chooser.get());
  auto open = std::make_unique<OpenDialog>(OpenDialog{std::move(chooser), std::move(reply)});
  // The OpenDialog is released here and freed by on_response.
  g_signal_connect(native, "response", G_CALLBACK(on_response), open.release());
  // Returns at once; the reply is answered later, from on_response.
  gtk_native_dialog_show(native);
}

class DialogPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  void initialise(PluginHost& host) override { parent_ = GTK_WINDOW(host.window); }

  bool handle(std::string_view command, CommandCall& call) override {
    if (command != "open") return false;
    // The reply moves into the dialog, which answers it when the user responds.
    with_arguments<OpenDialogArgs>(call, [this](OpenDialogArgs args, runtime::Reply& reply) {
      show_open_dialog(parent_, args.options, std::move(reply));
    });
    return true;
  }

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace varaza::shell
