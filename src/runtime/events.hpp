#pragma once
// Progress events from native code to every page of the application.
#include <memory>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace varaza {

// Implemented by whoever shows the application (the window shell, the command harness).
// Events of one command must reach the page in emission order and before its answer.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(std::string_view event, std::string payload_json) = 0;
};

// The application handle a command receives from the shell, never from the page.
using AppHandle = std::shared_ptr<EventSink>;

// Broadcasts `payload` as JSON. A failure to emit is ignored: the work goes on.
template <class T>
void emit(const AppHandle& app, std::string_view event, const T& payload) {
  if (!app) return;
  try {
    app->deliver(event, json::to_text(payload));
  } catch (...) {
  }
}

}  // namespace varaza
