#pragma once
// The room the answer bodies of one command call may take in all, shared by the clients of its
// requests, whichever thread each runs on.
#include <atomic>
#include <cstddef>

namespace varaza::http {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t bytes) : limit_(bytes) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Takes `bytes` of the room, or nothing when they would pass the limit.
  bool take(std::size_t bytes);
  void give_back(std::size_t bytes) { taken_.fetch_sub(bytes); }

  std::size_t limit() const { return limit_; }
  // The most that was ever taken at once.
  std::size_t peak() const { return peak_.load(); }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> taken_{0};
  std::atomic<std::size_t> peak_{0};
};

}  // namespace varaza::http
