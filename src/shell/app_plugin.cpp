/*
 * Serves the "app" commands from the build-time identity, which initialise captures by address
 * from the host's context and handle reads on each call.
 */
#include "shell/host.hpp"

namespace varaza::shell {
namespace {

// The application's identity, as the build-time configuration fixed it.
class AppPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  void initialise(PluginHost& host) override { identity_ = &host.context.identity; }

  bool handle(std::string_view command, CommandCall& call) override {
    const std::string* answer = command == "version"      ? &identity_->version
                                : command == "name"       ? &identity_->product_name
                                : command == "identifier" ? &identity_->identifier
                                                          : nullptr;
    // Any other command is left unhandled, so the router answers it with its not-supported text.
    if (!answer) return false;
    call.reply.resolve(json::to_text(*answer));
    return true;
  }

 private:
  const Identity* identity_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> app_plugin() { return std::make_unique<AppPlugin>(); }

}  // namespace varaza::shell
