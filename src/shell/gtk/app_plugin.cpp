/*
 * Serves the "app" commands from the identity in the host's context; initialise must run before
 * handle, since the identity pointer starts null.
 */
#include "shell/gtk/app_plugin.hpp"

#include "shell/gtk/shell_state.hpp"

namespace varaza::shell {
namespace {

// The application's identity, as the build-time configuration fixed it.
class AppPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  void initialise(PluginHost& host) override { identity_ = &host.context.identity; }

  bool handle(std::string_view command, CommandCall& call) override {
    if (command == "version") {
      // The version goes out as its "major.minor.patch" text, a JSON string.
      call.reply.resolve(json::to_text(identity_->version.text()));
    } else if (command == "name") {
      call.reply.resolve(json::to_text(identity_->product_name));
    } else if (command == "identifier") {
      call.reply.resolve(json::to_text(identity_->identifier));
    } else {
      // Unknown commands are left to the router, which rejects them as not supported.
      return false;
    }
    return true;
  }

 private:
  const Identity* identity_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> app_plugin() { return std::make_unique<AppPlugin>(); }

}  // namespace varaza::shell
