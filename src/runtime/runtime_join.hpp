/*
 * Runs jobs on the caller and blocking threads, each worker claiming the next unclaimed index, and
 * stores results by index so their order matches the input. The caller waits for every helper that
 * started before reading results.
 */
#pragma once
// join_in_order's template body (included by runtime.hpp).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace varaza::runtime {

template <class R>
std::vector<R> join_in_order(std::vector<std::function<R()>> jobs, std::size_t max_in_flight) {
  struct Join {
    std::vector<std::function<R()>> jobs;
    std::vector<std::optional<R>> results;
    std::vector<std::exception_ptr> faults;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    std::size_t active = 0;
    bool closed = false;

    void work() {
      for (std::size_t i = next++; i < jobs.size(); i = next++) {
        try {
          results[i].emplace(jobs[i]());
        } catch (...) {
          faults[i] = std::current_exception();
        }
      }
    }
  };
  auto join = std::make_shared<Join>();
  join->results.resize(jobs.size());
  join->faults.resize(jobs.size());
  join->jobs = std::move(jobs);
  // 5 jobs with max_in_flight 3 give width 3, so two helpers are offered; an empty list offers
  // none and returns empty.
  const std::size_t width = std::min(join->jobs.size(), std::max<std::size_t>(max_in_flight, 1));
  for (std::size_t helper = 1; helper < width; ++helper) {
    std::function<void()> help = [join] {
      {
        std::lock_guard lock(join->mutex);
        if (join->closed) return;  // the caller finished without this helper
        ++join->active;
      }
      join->work();
      std::lock_guard lock(join->mutex);
      if (--join->active == 0) join->done.notify_all();
    };
    // On a blocking thread, or when the pool refuses, the caller runs the remaining jobs itself.
    if (!submit_blocking(help)) break;
  }
  join->work();
  {
    std::unique_lock lock(join->mutex);
    join->closed = true;
    join->done.wait(lock, [&] { return join->active == 0; });
  }
  // The lowest-index fault is rethrown, not the earliest; when none faulted every result is
  // present.
  for (auto& fault : join->faults) {
    if (fault) std::rethrow_exception(fault);
  }
  std::vector<R> ordered;
  ordered.reserve(join->results.size());
  for (auto& result : join->results) ordered.push_back(std::move(*result));
  return ordered;
}

}  // namespace varaza::runtime
