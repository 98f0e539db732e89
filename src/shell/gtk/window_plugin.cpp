// "plugin:window|...": the read-only answers about the one window that cost nothing.
#include "shell/gtk/window_plugin.hpp"

#include <tuple>

#include "json/record.hpp"
#include "shell/gtk/appearance.hpp"
#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {
namespace {

// json_fields pairs each JSON key with its member, height before width.
struct InnerSize {
  int height;
  int width;
  static auto json_fields() {
    return std::tuple{json::field("height", &InnerSize::height),
                      json::field("width", &InnerSize::width)};
  }
};

class WindowPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  void initialise(PluginHost& host) override { host_ = &host; }

  // Unknown commands return false so that another handler can answer them; initialise must have
  // run first, since host_ starts null.
  bool handle(std::string_view command, CommandCall& call) override {
    GtkWindow* window = GTK_WINDOW(host_->window);
    const int scale = gtk_widget_get_scale_factor(host_->window);
    if (command == "title") {
      // A window without a title answers with an empty string.
      call.reply.resolve(json::to_text(gtk_window_get_title(window) ?: ""));
    } else if (command == "inner_size") {
      // Physical pixels, as the page's own devicePixelRatio would give them.
      GtkAllocation inner;
      gtk_widget_get_allocation(GTK_WIDGET(host_->view), &inner);
      // An allocation of 800 by 600 at scale 2 answers width 1600 and height 1200.
      call.reply.resolve(
          json::to_text(InnerSize{.height = inner.height * scale, .width = inner.width * scale}));
    } else if (command == "scale_factor") {
      // GTK's scale factor is an integer and is sent as a JSON number, such as 2.0.
      call.reply.resolve(json::to_text(static_cast<double>(scale)));
    } else if (command == "theme") {
      call.reply.resolve(json::to_text(prefers_dark() ? "dark" : "light"));
    } else {
      return false;
    }
    return true;
  }

 private:
  PluginHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> window_plugin() { return std::make_unique<WindowPlugin>(); }

}  // namespace varaza::shell
