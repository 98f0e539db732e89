#pragma once
// Events from native code to the page's listeners. Main thread only, except the sink.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/events.hpp"

namespace varaza::shell {

class EventRouter {
 public:
  explicit EventRouter(WebKitWebView* view) : view_(view) {}

  // Registers the page-side handler number `handler` for `event`; answers the listener id.
  std::uint64_t listen(std::string event, std::uint32_t handler);
  void unlisten(std::string_view event, std::uint64_t listener);
  // A page that replaces the previous one starts without listeners.
  void forget_page() { listeners_.clear(); }
  // Once the view is destroyed nothing is delivered: events still queued behind the
  // window's closing are lost, as any event emitted after the shell ended.
  void forget_view() { view_ = nullptr; }
  // Calls the page's handlers of `event` with the payload, in order of registration.
  void deliver(std::string_view event, const std::string& payload_json);

 private:
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::uint32_t handler;
  };
  WebKitWebView* view_;  // null once the view is destroyed
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

// The application handle: emit() may be called on any thread; each event crosses to the
// main thread in the order it was emitted. Events emitted after the shell ended are lost.
runtime::AppHandle event_sink(std::weak_ptr<EventRouter> router);

}  // namespace varaza::shell
