/*
 * Keeps the page's listeners for each event name and carries native events to them. listen and
 * unlisten edit a list on the main thread. The sink from event_sink posts each emitted event to
 * the main loop, where deliver gathers the matching handler numbers and calls the page's
 * window.__varazaShell.deliver through WebKit. The sink holds only a weak pointer, so an event
 * that runs after the router is gone is dropped.
 */
#include "shell/gtk/event_router.hpp"

#include <algorithm>

#include "json/record.hpp"
#include "shell/main_thread.hpp"

namespace varaza::shell {
namespace {

// The page-side module defines window.__varazaShell; the names and the payload arrive
// as arguments, so no JSON text is ever spliced into script.
constexpr char kDeliverScript[] =
    "const shell = window.__varazaShell;"
    "if (shell) shell.deliver(event, JSON.parse(handlers), JSON.parse(payload));"
    "return null;";

class MainThreadSink final : public runtime::EventSink {
 public:
  explicit MainThreadSink(std::weak_ptr<EventRouter> router) : router_(std::move(router)) {}

  void deliver(std::string_view event, std::string payload_json) override {
    // The event name is copied into a string because the view it arrives as may not outlive the
    // posted task.
    post_to_main([router = router_, event = std::string(event), payload = std::move(payload_json)] {
      if (auto live = router.lock()) live->deliver(event, payload);
    });
  }

 private:
  std::weak_ptr<EventRouter> router_;
};

}  // namespace

std::uint64_t EventRouter::listen(std::string event, std::uint32_t handler) {
  expect_main_thread();
  // Ids start at 1 and grow by one, so every listen gets a distinct id, even for the same event
  // and handler.
  const std::uint64_t id = next_id_++;
  listeners_.push_back({id, std::move(event), handler});
  return id;
}

void EventRouter::unlisten(std::string_view event, std::uint64_t listener) {
  // Both the id and the event name must match, so a wrong pair or an id already removed changes
  // nothing.
  std::erase_if(listeners_,
                [&](const Listener& l) { return l.id == listener && l.event == event; });
}

void EventRouter::deliver(std::string_view event, const std::string& payload_json) {
  expect_main_thread();
  if (!view_) return;
  std::vector<std::uint32_t> handlers;
  for (const Listener& l : listeners_) {
    if (l.event == event) handlers.push_back(l.handler);
  }
  // An event with no listeners costs no script call at all.
  if (handlers.empty()) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  const std::string event_text(event);
  // Two listeners with handlers 3 and 7 give the text [3,7], which the page script parses back.
  const std::string handlers_json = json::to_text(handlers);
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event_text.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "handlers",
                        g_variant_new_string(handlers_json.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  // Nothing waits for the page: a delivery that fails is an event lost, never an error.
  webkit_web_view_call_async_javascript_function(view_, kDeliverScript, -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

runtime::AppHandle event_sink(std::weak_ptr<EventRouter> router) {
  return std::make_shared<MainThreadSink>(std::move(router));
}

}  // namespace varaza::shell
