#pragma once
// The desktop's light or dark preference, followed by the window and, through it, by the
// page's prefers-color-scheme. Main thread only.
#include <gtk/gtk.h>

namespace varaza::shell {

// Follows the settings portal's colour scheme where a portal runs; GTK's own dark-theme
// setting (GTK_THEME=Adwaita:dark, the theme's name) stands otherwise.
void follow_desktop_colour_scheme();

// Whether the window shows its dark look now.
bool prefers_dark();

}  // namespace varaza::shell
