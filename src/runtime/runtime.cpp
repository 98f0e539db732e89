#include "runtime/runtime.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "runtime/thread_pool.hpp"

namespace varaza::runtime {
namespace {

constexpr std::chrono::seconds kIdleLimit{10};

// Made on first use and never destroyed: shutdown() has ended their threads by then.
ThreadPool& task_pool() {
  static auto* pool = new ThreadPool("varaza-task", kMaxTaskThreads, kIdleLimit);
  return *pool;
}

ThreadPool& blocking_pool() {
  static auto* pool = new ThreadPool("varaza-blocking", kMaxBlockingThreads, kIdleLimit);
  return *pool;
}

ThreadPool& compute_pool() {
  static auto* pool = new ThreadPool("varaza-compute", compute_threads() - 1, kIdleLimit);
  return *pool;
}

// Made on first use and never destroyed, like the pools.
struct Finishers {
  std::mutex mutex;
  std::vector<std::function<void()>> list;
};

Finishers& finishers() {
  static auto* registered = new Finishers;
  return *registered;
}

void run_finishers() {
  std::vector<std::function<void()>> list;
  {
    std::lock_guard lock(finishers().mutex);
    list = finishers().list;
  }
  for (const auto& finish : list) finish();
}

// One fan-out, shared with the helpers that join it. Slots are handed to the threads in the
// order they join, the caller's being 0.
struct FanOut {
  const std::function<void(std::size_t, std::size_t)>* body;
  std::size_t count;
  bool stop_at_fault;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable done;
  std::size_t active = 0;
  std::size_t slots_taken = 1;
  bool closed = false;
  std::exception_ptr fault;

  void work(std::size_t slot) {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        (*body)(i, slot);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!fault) fault = std::current_exception();
        if (stop_at_fault) next = count;
      }
    }
  }
};

void fan_out(std::size_t count, std::size_t slots, bool stop_at_fault,
             const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  auto state = std::make_shared<FanOut>();
  state->body = &body;
  state->count = count;
  state->stop_at_fault = stop_at_fault;
  const std::size_t helpers = std::min({count, slots, compute_threads()}) - 1;
  for (std::size_t h = 0; h < helpers; ++h) {
    std::function<void()> help = [state] {
      std::size_t slot;
      {
        std::lock_guard lock(state->mutex);
        if (state->closed) return;  // the caller finished without this helper
        ++state->active;
        slot = state->slots_taken++;
      }
      state->work(slot);
      std::lock_guard lock(state->mutex);
      if (--state->active == 0) state->done.notify_all();
    };
    if (!compute_pool().submit(help)) break;
  }
  state->work(0);
  std::unique_lock lock(state->mutex);
  state->closed = true;
  state->done.wait(lock, [&] { return state->active == 0; });
  if (state->fault) std::rethrow_exception(state->fault);
}

}  // namespace

bool submit_task(std::function<void()>& task) { return task_pool().submit(task); }

bool submit_blocking(std::function<void()>& job) {
  if (blocking_pool().owns_current_thread()) return false;
  return blocking_pool().submit(job);
}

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
  // The processors this process may run on, not all the machine has: a process pinned to
  // two cores, or a container given two, would otherwise crowd them with helpers and slow
  // the one thread that cannot be split, the decoder.
  static const std::size_t threads = [] {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
      return std::max(1, CPU_COUNT(&allowed));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return threads;
}

std::size_t threads_worth(std::size_t work, std::size_t share) {
  return std::clamp<std::size_t>(work / std::max<std::size_t>(share, 1), 1, compute_threads());
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body) {
  parallel_for(count, compute_threads(), body);
}

void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& body) {
  fan_out(count, std::max<std::size_t>(threads, 1), false,
          [&](std::size_t i, std::size_t) { body(i); });
}

void parallel_for_slots(std::size_t count, std::size_t slots,
                        const std::function<void(std::size_t, std::size_t)>& body) {
  fan_out(count, std::max<std::size_t>(slots, 1), true, body);
}

void at_shutdown(std::function<void()> finish) {
  std::lock_guard lock(finishers().mutex);
  finishers().list.push_back(std::move(finish));
}

bool shutdown(std::chrono::milliseconds grace) {
  run_finishers();
  // Tasks first: they are the ones handing out blocking jobs and fan-outs.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  return task_pool().stop(deadline) && blocking_pool().stop(deadline) &&
         compute_pool().stop(deadline);
}

void shutdown_or_exit(int exit_status, std::chrono::milliseconds grace) {
  if (shutdown(grace)) return;
  std::fflush(nullptr);
  std::_Exit(exit_status);
}

}  // namespace varaza::runtime
