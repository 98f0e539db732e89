#include "shell/gtk/appearance.hpp"

#include <string_view>
#include <utility>

#include "glib/owners.hpp"

namespace varaza::shell {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColourScheme[] = "color-scheme";

// The portal's value: 0 no preference, 1 dark, 2 light. Without a preference GTK's own
// setting stays as it was.
void apply_colour_scheme(glib::GVariantPtr value) {
  // The portal's Read wraps the value in a variant once more than the signal does.
  while (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT)) {
    value.reset(g_variant_get_variant(value.get()));
  }
  const bool is_number = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32);
  const guint32 scheme = is_number ? g_variant_get_uint32(value.get()) : 0;
  if (scheme != 1 && scheme != 2) return;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", scheme == 1,
               nullptr);
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer) {
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  glib::GVariantPtr owned_value(value);
  if (std::string_view(name_space) == kAppearance && std::string_view(key) == kColourScheme) {
    apply_colour_scheme(std::move(owned_value));
  }
}

void on_read(GObject* bus, GAsyncResult* result, gpointer) {
  const glib::GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
  if (!reply) return;  // no portal here: GTK's own setting stands
  GVariant* value = nullptr;
  g_variant_get(reply.get(), "(v)", &value);
  apply_colour_scheme(glib::GVariantPtr(value));
}

}  // namespace

void follow_desktop_colour_scheme() {
  glib::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return;
  // The subscription keeps its own reference to the connection for the life of the process.
  g_dbus_connection_signal_subscribe(bus.get(), kPortal, kSettings, "SettingChanged", kPortalPath,
                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr,
                                     nullptr);
  // Asked without starting a portal that is not running, and without waiting for it.
  g_dbus_connection_call(bus.get(), kPortal, kPortalPath, kSettings, "Read",
                         g_variant_new("(ss)", kAppearance, kColourScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, on_read, nullptr);
}

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  char* theme = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  glib::GCharPtr theme_name(theme);
  const char* forced = g_getenv("GTK_THEME");
  return prefer_dark || (theme && std::string_view(theme).ends_with("-dark")) ||
         (forced && std::string_view(forced).ends_with(":dark"));
}

}  // namespace varaza::shell
