/*
 * Runs a body over a range of indexes on the calling thread plus up to workers - 1 extra threads,
 * handing out indexes through a shared atomic counter. The threads share the counter and the first
 * failure, and every thread is joined before that failure is rethrown.
 */
#include "face/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace varaza::face {

void for_each_parallel(std::size_t count, std::size_t workers,
                       const std::function<void(std::size_t item, std::size_t worker)>& body) {
  // There are never more workers than items. Zero or one worker runs everything serially here as
  // worker 0.
  workers = std::min(workers, count);
  if (workers <= 1) {
    for (std::size_t item = 0; item < count; ++item) body(item, 0);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  const auto work = [&](std::size_t worker) {
    try {
      // The atomic post-increment gives each index to exactly one thread.
      for (std::size_t item = next++; item < count; item = next++) body(item, worker);
    } catch (...) {
      // Setting the counter to count makes every later fetch end its loop. Items already running
      // still finish.
      next = count;
      const std::lock_guard lock(failure_lock);
      // Only the first exception is kept; any later ones are dropped.
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    // If starting a thread throws, the loop stops there and the threads already started keep
    // working.
    for (std::size_t worker = 1; worker < workers; ++worker) threads.emplace_back(work, worker);
  } catch (const std::system_error&) {
    // The threads already started and this one share the items.
  }
  work(0);
  // All threads are joined before any rethrow, because they capture this frame's locals by
  // reference.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace varaza::face
