/*
 * Shows a modal startup-error dialog carrying the given text, or does nothing when GTK cannot be
 * initialised.
 */
#include "shell/message_dialog.hpp"

#include <gtk/gtk.h>

namespace varaza::shell {

void tell_user(std::string_view text) {
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "The application cannot start");
  // %.*s prints exactly text.size() bytes, so the view needs no NUL and its percent signs stay
  // literal.
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%.*s",
                                           static_cast<int>(text.size()), text.data());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace varaza::shell
