#pragma once
// The answer to one command call. It answers at most once; one dropped unanswered
// rejects the call itself, so no page is ever left waiting.
#include <functional>
#include <string>
#include <utility>

namespace varaza::runtime {

class Reply {
 public:
  // Receives (fulfilled, answer JSON text), exactly once.
  using Sink = std::function<void(bool fulfilled, std::string json)>;

  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&&) = delete;
  Reply(const Reply&) = delete;
  ~Reply();

  void resolve(std::string json) { answer(true, std::move(json)); }
  void reject(std::string json) { answer(false, std::move(json)); }
  // Rejects with a plain text, as the shell's own messages are.
  void reject_text(std::string_view text);
  bool answered() const { return !sink_; }

 private:
  void answer(bool fulfilled, std::string json);
  Sink sink_;
};

}  // namespace varaza::runtime
