/*
 * Answers the page's listen and unlisten commands by parsing their JSON arguments and passing them
 * to the shell's event router, which keeps the listeners and delivers the events. initialise has
 * to run before handle, because the router pointer is only taken from the host there.
 */
#include "shell/gtk/event_plugin.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "shell/gtk/event_router.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/plugin_command.hpp"

namespace varaza::shell {
namespace {

struct EventTarget {
  std::string kind;
  static auto json_fields() { return std::tuple{json::field("kind", &EventTarget::kind)}; }
};

struct ListenArgs {
  std::string event;
  std::optional<EventTarget> target;  // every listener hears every source
  std::uint32_t handler = 0;
  static auto json_fields() {
    return std::tuple{json::field("event", &ListenArgs::event),
                      json::field("target", &ListenArgs::target),
                      json::field("handler", &ListenArgs::handler)};
  }
};

struct UnlistenArgs {
  std::string event;
  std::uint64_t eventId = 0;
  static auto json_fields() {
    return std::tuple{json::field("event", &UnlistenArgs::event),
                      json::field("eventId", &UnlistenArgs::eventId)};
  }
};

class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  // Only borrows the router from the host's shared pointer, so the host has to keep the router
  // alive for as long as commands arrive.
  void initialise(PluginHost& host) override { router_ = host.events.get(); }

  bool handle(std::string_view command, CommandCall& call) override {
    if (command == "listen") {
      with_arguments<ListenArgs>(call, [this](ListenArgs args, runtime::Reply& reply) {
        // The reply is the new listener id as JSON text, for example 1 for the first listen, which
        // the page later hands back to unlisten.
        reply.resolve(json::to_text(router_->listen(std::move(args.event), args.handler)));
      });
    } else if (command == "unlisten") {
      with_arguments<UnlistenArgs>(call, [this](UnlistenArgs args, runtime::Reply& reply) {
        router_->unlisten(args.event, args.eventId);
        reply.resolve("null");
      });
    } else {
      // Returning false reports the command as not this plugin's, and no reply is made here.
      return false;
    }
    return true;
  }

 private:
  EventRouter* router_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> event_plugin() { return std::make_unique<EventPlugin>(); }

}  // namespace varaza::shell
