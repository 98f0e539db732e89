/*
 * Turns a fixed table of permission sets into the shell's access list. Each set names one plug-in
 * and the commands it grants. resolved_access_list walks every set and every command, keys each
 * one as "plugin:<plugin>|<command>", and gives all of them the same single grant: the window
 * "main", no webviews, local pages only. It then adds the opener's address scope. The table is the
 * only input, so putting a command in a set's list is all it takes to allow it.
 */
#include "app/permissions.hpp"

#include <initializer_list>
#include <string_view>

namespace varaza {
namespace {

// One default permission set: the commands it grants of one plug-in.
struct PermissionSet {
  std::string_view name;
  // Becomes the plug-in part of every key built from this set.
  std::string_view plugin;
  // A name that appears in several sets, such as "new" for image, menu and tray, still gives
  // distinct keys because the plug-in is part of the key.
  std::initializer_list<std::string_view> commands;
};

// "core:default" is the nine core sets; with the dialog's and the opener's default sets
// they are everything the capability grants.
const PermissionSet kGrantedSets[] = {
    {"core:path:default",
     "path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"core:event:default", "event", {"emit", "emit_to", "listen", "unlisten"}},
    {"core:window:default",
     "window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
    {"core:webview:default",
     "webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"core:app:default",
     "app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "varaza_shell_version", "version"}},
    {"core:image:default", "image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"core:resources:default", "resources", {"close"}},
    {"core:menu:default",
     "menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"core:tray:default",
     "tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"dialog:default", "dialog", {"message", "open", "save"}},
    {"opener:default", "opener", {"open_url", "reveal_item_in_dir"}},
};

}  // namespace

shell::AccessList resolved_access_list() {
  shell::AccessList access;
  // One grant shared by every command. It lists only the window "main" and no webviews, and
  // local_only limits it to the application's own pages.
  const shell::CommandGrant main_window_own_pages{
      .windows = {"main"}, .webviews = {}, .local_only = true};
  for (const PermissionSet& set : kGrantedSets) {
    for (std::string_view command : set.commands) {
      // For example, set "core:event:default" with command "emit" gives the key
      // "plugin:event|emit".
      const std::string key = "plugin:" + std::string(set.plugin) + "|" + std::string(command);
      // Assignment replaces any earlier entry, so a command listed twice for one plug-in still
      // ends with one key holding one grant.
      access.allowed[key] = {main_window_own_pages};
    }
  }
  // "opener:default" also carries the opener's scope of addresses.
  access.url_scopes["opener"] = {"mailto:*", "tel:*", "http://*", "https://*"};
  // Only "opener" gets a scope; no other plug-in has an entry in url_scopes.
  return access;
}

}  // namespace varaza
