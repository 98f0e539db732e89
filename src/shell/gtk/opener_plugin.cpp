/*
 * Gives the page an open_url command. The address is checked against the application's access list
 * and, if allowed, handed to the desktop's default handler through GIO, and the reply settles once
 * the launch finishes. initialise also adds an embedded script that runs before every page's own
 * scripts.
 */
#include "shell/opener_plugin.hpp"

#include <gio/gio.h>

#include "embedded/embedded.hpp"
#include "shell/access.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/plugin_command.hpp"

VARAZA_DECLARE_EMBEDDED(opener_click_hook)

namespace varaza::shell {
namespace {

struct OpenUrlArgs {
  std::string url;
  static auto json_fields() { return std::tuple{json::field("url", &OpenUrlArgs::url)}; }
};

// GIO's launch reports a missing handler; gtk_show_uri_on_window with a parent window
// does not, so the page would never learn that nothing opened.
void open_with_default_handler(const std::string& url, runtime::Reply reply) {
  // The reply has to outlive this call, so it moves to the heap. Its ownership passes through
  // GIO's user data and is taken back by the unique_ptr in the callback, which frees it.
  auto pending = std::make_unique<runtime::Reply>(std::move(reply));
  glib::GObjectPtr<GdkAppLaunchContext> launch(
      gdk_display_get_app_launch_context(gdk_display_get_default()));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<runtime::Reply> reply(static_cast<runtime::Reply*>(data));
        GError* raw_error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
          reply->resolve("null");
        } else {
          glib::GErrorPtr error(raw_error);
          // GIO's error message is appended to the rejection text, and the GErrorPtr frees the
          // error.
          reply->reject_text(std::string("failed to open the address: ") + error->message);
        }
      },
      pending.release());  // back in the callback above, which GIO always calls
}

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }

  void initialise(PluginHost& host) override {
    access_ = &host.context.access;
    // The embedded text ends with a NUL byte.
    host.add_page_script(reinterpret_cast<const char*>(opener_click_hook_bytes().data()));
  }

  bool handle(std::string_view command, CommandCall& call) override {
    if (command != "open_url") return false;
    with_arguments<OpenUrlArgs>(call, [this](OpenUrlArgs args, runtime::Reply& reply) {
      // A refusal text rejects the reply without launching anything.
      if (auto refused = url_refusal(*access_, name(), args.url)) {
        reply.reject_text(*refused);
      } else {
        open_with_default_handler(args.url, std::move(reply));
      }
    });
    return true;
  }

 private:
  // Set in initialise and dereferenced by handle, so initialise must come first.
  const AccessList* access_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace varaza::shell
