#pragma once
// join_in_order's template body (included by runtime.hpp).
#include <algorithm>
#include <atomic>
#include <thread>

namespace varaza::runtime {

template <class R>
std::vector<R> join_in_order(std::vector<std::function<R()>> jobs, std::size_t max_in_flight) {
  std::vector<std::optional<R>> results(jobs.size());
  std::vector<std::exception_ptr> faults(jobs.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      try {
        results[i].emplace(jobs[i]());
      } catch (...) {
        faults[i] = std::current_exception();
      }
    }
  };
  std::size_t width = std::min(jobs.size(), std::max<std::size_t>(max_in_flight, 1));
  {
    std::vector<std::jthread> workers;
    workers.reserve(width);
    for (std::size_t w = 0; w < width; ++w) workers.emplace_back(worker);
  }
  for (auto& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
  std::vector<R> ordered;
  ordered.reserve(results.size());
  for (auto& result : results) ordered.push_back(std::move(*result));
  return ordered;
}

}  // namespace varaza::runtime
