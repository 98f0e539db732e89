#pragma once
// The runtime under the commands: tasks, a blocking pool, timer waits, ordered joins and
// a fan-out for data-parallel loops.
//
// Every task runs on a thread of its own, so a publish that runs for minutes or a slow
// service can never keep another command waiting, whatever the number of cores. Blocking
// jobs (image and file work) run on a pool that grows on demand, for the same reason.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "result/expected.hpp"

namespace varaza::runtime {

// Starts `work` (moved onto a thread of its own) as an independent task; nothing waits
// for it. `work` must answer for its own faults (the command layer does).
template <class F>
void spawn_task(F work) {
  std::thread(std::move(work)).detach();
}

// Queues `job` on the blocking pool.
void submit_blocking(std::function<void()> job);

// The text describing a caught exception.
std::string describe_exception(std::exception_ptr fault);

// Runs `job` on the blocking pool and waits for it. A job that throws is answered with
// the exception's text as the error, so the caller can turn it into its own failure.
template <class F, class R = std::invoke_result_t<F&>>
Expected<R, std::string> run_blocking(F job) {
  auto promise = std::make_shared<std::promise<Expected<R, std::string>>>();
  auto future = promise->get_future();
  // The job is moved onto the pool thread; only the promise is shared.
  auto owned = std::make_shared<F>(std::move(job));
  submit_blocking([promise, owned] {
    try {
      if constexpr (std::is_void_v<R>) {
        (*owned)();
        promise->set_value({});
      } else {
        promise->set_value((*owned)());
      }
    } catch (...) {
      promise->set_value(unexpected(describe_exception(std::current_exception())));
    }
  });
  return future.get();
}

void sleep_for(std::chrono::milliseconds wait);

// Runs `jobs` concurrently, at most `max_in_flight` at a time, and returns their results
// in input order. A job that throws makes the whole join rethrow, once every job ended.
template <class R>
std::vector<R> join_in_order(std::vector<std::function<R()>> jobs, std::size_t max_in_flight);

// Calls body(i) for every i in [0, count) on the calling thread and on compute helpers.
// The caller always takes part, so a nested or busy pool cannot stall it.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);

// The number of compute threads parallel_for may use, the caller included.
std::size_t compute_threads();

}  // namespace varaza::runtime

#include "runtime/runtime_join.hpp"
