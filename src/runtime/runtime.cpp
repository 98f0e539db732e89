#include "runtime/runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace varaza::runtime {
namespace {

// A pool that hands each job to an idle thread or starts a new one, and lets threads
// that stay idle for a while go.
class GrowingPool {
 public:
  explicit GrowingPool(std::chrono::seconds idle_limit) : idle_limit_(idle_limit) {}

  void submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    // Each idle thread takes one queued job; a job beyond them gets a thread of its own,
    // or it would wait behind another command's job.
    if (idle_ >= queue_.size()) {
      wake_.notify_one();
      return;
    }
    ++idle_;  // counted idle until it takes the job
    std::thread([this] { serve(); }).detach();
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!wake_.wait_for(lock, idle_limit_, [this] { return !queue_.empty(); })) {
        --idle_;
        return;
      }
      auto job = std::move(queue_.front());
      queue_.pop_front();
      --idle_;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      ++idle_;
    }
  }

  std::chrono::seconds idle_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
};

// Fixed helpers for parallel_for; never waited on by anyone who is not also working.
class ComputePool {
 public:
  ComputePool() {
    for (std::size_t i = 1; i < compute_threads(); ++i) std::thread([this] { serve(); }).detach();
  }
  void submit(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !queue_.empty(); });
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
};

GrowingPool& blocking_pool() {
  static auto* pool = new GrowingPool(std::chrono::seconds(10));  // lives until exit
  return *pool;
}

ComputePool& compute_pool() {
  static auto* pool = new ComputePool();  // lives until exit
  return *pool;
}

// One parallel_for call, shared with the helpers that join it.
struct FanOut {
  const std::function<void(std::size_t)>* body;
  std::size_t count;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable done;
  std::size_t active = 0;
  bool closed = false;
  std::exception_ptr fault;

  void work() {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        (*body)(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!fault) fault = std::current_exception();
      }
    }
  }
};

}  // namespace

void submit_blocking(std::function<void()> job) { blocking_pool().submit(std::move(job)); }

std::string describe_exception(std::exception_ptr fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

void sleep_for(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

std::size_t compute_threads() {
  static const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  auto state = std::make_shared<FanOut>();
  state->body = &body;
  state->count = count;
  std::size_t helpers = std::min(count, compute_threads()) - 1;
  for (std::size_t h = 0; h < helpers; ++h) {
    compute_pool().submit([state] {
      {
        std::lock_guard lock(state->mutex);
        if (state->closed) return;  // the caller finished without us
        ++state->active;
      }
      state->work();
      std::lock_guard lock(state->mutex);
      if (--state->active == 0) state->done.notify_all();
    });
  }
  state->work();
  std::unique_lock lock(state->mutex);
  state->closed = true;
  state->done.wait(lock, [&] { return state->active == 0; });
  if (state->fault) std::rethrow_exception(state->fault);
}

}  // namespace varaza::runtime
