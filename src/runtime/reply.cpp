/*
 * Answers a command call through its sink at most once, rejecting on destruction when nothing
 * answered.
 */
#include "runtime/reply.hpp"

#include "json/string_literal.hpp"

namespace varaza::runtime {

Reply::~Reply() {
  if (sink_) reject_text("command ended without an answer");
}

void Reply::reject_text(std::string_view text) {
  std::string json;
  json::append_json_string(json, text);
  reject(std::move(json));
}

void Reply::answer(bool fulfilled, std::string json) {
  if (!sink_) return;
  // Clearing sink_ before the call makes any later answer a no-op.
  auto sink = std::exchange(sink_, nullptr);
  sink(fulfilled, std::move(json));
}

}  // namespace varaza::runtime
