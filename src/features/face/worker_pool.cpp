/*
 * Runs a batch of numbered items on the calling thread plus helper threads. run publishes the body
 * and count and starts a new round under the lock, wakes the helpers, works through items itself,
 * then waits until busy_ reaches zero. work hands out items by advancing next_ under the lock.
 * help loops, waiting for a round it has not yet seen.
 */
#include "face/worker_pool.hpp"

#include <system_error>

namespace varaza::face {

WorkerPool::WorkerPool(std::size_t workers) : workers_(workers == 0 ? 1 : workers) {}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::start_helpers() {
  started_ = true;
  try {
    for (std::size_t worker = 1; worker < workers_; ++worker)
      helpers_.emplace_back([this, worker] { help(worker); });
  } catch (const std::system_error&) {
    // The threads already started share the items.
  }
  // workers_ shrinks to the threads actually running, so worker indices stay below workers().
  workers_ = helpers_.size() + 1;
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  if (workers_ == 1 || count == 1) {
    for (std::size_t item = 0; item < count; ++item) body(item, 0);
    return;
  }
  if (!started_) start_helpers();
  {
    const std::lock_guard guard(lock_);
    body_ = &body;
    count_ = count;
    next_ = 0;
    failure_ = nullptr;
    // Only helpers are counted, because the calling thread finishes its share in work(0) before it
    // waits.
    busy_ = helpers_.size();
    ++round_;
  }
  wake_.notify_all();
  work(0);
  std::unique_lock guard(lock_);
  done_.wait(guard, [&] { return busy_ == 0; });
  body_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
}

void WorkerPool::help(std::size_t worker) {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    work(worker);
    {
      const std::lock_guard guard(lock_);
      --busy_;
    }
    done_.notify_one();
  }
}

void WorkerPool::work(std::size_t worker) {
  for (;;) {
    std::size_t item;
    {
      const std::lock_guard guard(lock_);
      if (next_ >= count_) return;
      item = next_++;
    }
    try {
      (*body_)(item, worker);
    } catch (...) {
      const std::lock_guard guard(lock_);
      if (!failure_) failure_ = std::current_exception();
      // Setting next_ to count_ makes every thread's next request return, which ends the run
      // early.
      next_ = count_;
    }
  }
}

}  // namespace varaza::face
