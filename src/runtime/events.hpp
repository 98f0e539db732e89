#pragma once
// Progress events from native code to every page of the application.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/record.hpp"

namespace varaza::runtime {

// Implemented by whoever shows the application (the window shell, the command harness).
// Events of one command must reach the page in emission order and before its answer.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(std::string_view event, std::string payload_json) = 0;
};

// The application handle a command receives from the shell, never from the page.
using AppHandle = std::shared_ptr<EventSink>;

// A named event and the one record type it carries: emitting another record on it does
// not compile.
template <class Record>
struct Event {
  std::string_view name;
};

// Broadcasts `payload` as JSON. A failure to emit is ignored: the work goes on.
template <class Record>
void emit(const AppHandle& app, const Event<Record>& event,
          const std::type_identity_t<Record>& payload) {
  if (!app) return;
  try {
    app->deliver(event.name, json::to_text(payload));
  } catch (...) {
  }
}

}  // namespace varaza::runtime
