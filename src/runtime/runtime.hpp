#pragma once
// The runtime under the commands: tasks, a blocking pool, timer waits, ordered joins and
// fan-outs for data-parallel loops.
//
// The thread model of the commands' work; besides these pools only start-up's context thread
// and the secret store's thread are made:
// - Task threads run the task commands, one task per thread, at most kMaxTaskThreads at
//   once. A task gets an idle thread or a new one, so a publish that runs for minutes or a
//   slow service keeps no other command waiting unless kMaxTaskThreads tasks already run;
//   further tasks then wait in order for the first thread to be free.
// - Blocking threads run blocking jobs (image and file work, media fetches), at most
//   kMaxBlockingThreads; a job queued beside another gets a thread of its own the same way.
//   A blocking job that itself asks for one runs it in place.
// - Compute helpers, at most compute_threads() - 1, join the fan-outs of parallel_for and
//   parallel_for_slots; the caller always takes part, so a busy pool only slows it down.
//   A fan-out may ask for only the threads its work is worth (threads_worth sizes it): a
//   helper costs a wake-up and a core, and one whose share does not pay for both slows the
//   thread that cannot be split instead, the decoder beside which the resampler runs its
//   passes band by band. So the resampler's passes ask that way, and with the decoder on one
//   core a band takes one helper or none; the other fan-outs take up to every compute
//   thread, one an item at most.
// Threads that stay idle for a while end. None of the pools' threads is detached: shutdown()
// ends and joins them all, and each executable's main ends with shutdown_or_exit(), so that
// none runs while the process's static objects are destroyed. The one detached thread is the
// secret store's: the desktop's store may still answer a call abandoned at its deadline, and
// that answer needs the thread's main loop, so the thread stays for the process's life.
// shutdown() first runs the finisher the store registered (at_shutdown), which waits for its
// pending stores; from then on the thread touches nothing a static destructor ends.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "result/expected.hpp"

namespace varaza::runtime {

inline constexpr std::size_t kMaxTaskThreads = 32;
inline constexpr std::size_t kMaxBlockingThreads = 32;
// How long the last running tasks may take to end once the process is ending.
inline constexpr std::chrono::milliseconds kEndingGrace{3000};

// Queues `task` on a task thread; nothing waits for it. `task` must answer for its own
// faults (the command layer does). False, with `task` untouched, when the runtime is
// ending or no thread can be had.
bool submit_task(std::function<void()>& task);

// Starts `work` (moved onto a task thread) as an independent task. Should no thread be
// had, `work` is destroyed here.
template <class F>
void spawn_task(F work) {
  auto owned = std::make_shared<F>(std::move(work));
  std::function<void()> task = [owned] { (*owned)(); };
  submit_task(task);
}

// Queues `job` on the blocking pool; false, with `job` untouched, when it takes none.
bool submit_blocking(std::function<void()>& job);

// The text describing a caught exception.
std::string describe_exception(std::exception_ptr fault);

// Runs `job` on the blocking pool (in place on a blocking thread, or when the pool takes no
// job) and waits for it. A job that throws is answered with the exception's text as the
// error, so the caller can turn it into its own failure.
template <class F, class R = std::invoke_result_t<F&>>
Expected<R, std::string> run_blocking(F job) {
  auto promise = std::make_shared<std::promise<Expected<R, std::string>>>();
  auto future = promise->get_future();
  // The job is moved onto the pool thread; only the promise is shared.
  auto owned = std::make_shared<F>(std::move(job));
  std::function<void()> wrapped = [promise, owned] {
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
  };
  if (!submit_blocking(wrapped)) wrapped();
  return future.get();
}

void sleep_for(std::chrono::milliseconds wait);

// Runs `jobs` concurrently, at most `max_in_flight` at a time (the caller and blocking
// threads), and returns their results in input order. A job that throws makes the whole
// join rethrow, once every job ended.
template <class R>
std::vector<R> join_in_order(std::vector<std::function<R()>> jobs, std::size_t max_in_flight);

// Calls body(i) for every i in [0, count) on the calling thread and on compute helpers,
// `threads` at most (the caller included; all of compute_threads() when not given). The first
// exception a body throws is rethrown once every started body ended.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body);
void parallel_for(std::size_t count, std::size_t threads,
                  const std::function<void(std::size_t)>& body);

// Calls body(i, slot) for every i in [0, count); `slot` in [0, slots) names the thread that
// runs it, so bodies may keep per-thread scratch by slot. Items are handed out in order; the
// first exception stops the handing out and is rethrown.
void parallel_for_slots(std::size_t count, std::size_t slots,
                        const std::function<void(std::size_t, std::size_t)>& body);

// The number of compute threads parallel_for may use, the caller included: the processors
// this process may run on.
std::size_t compute_threads();

// The threads a fan-out of `work` units is worth when none should get less than `share`:
// at least one, at most compute_threads().
std::size_t threads_worth(std::size_t work, std::size_t share);

// Registers `finish` to run at the start of every shutdown(), on the thread that shuts down
// and before the pools stop: how a module with a thread of its own lets its pending work
// end before the process does. `finish` bounds its own wait.
void at_shutdown(std::function<void()> finish);

// Ends the runtime's threads, after the finishers registered with at_shutdown: queued tasks and
// jobs are dropped (a dropped command call rejects itself), idle threads end, and running ones get
// until `grace` to end. Returns true once every thread has ended and been joined (the runtime then
// starts afresh on the next submission); false when some still ran at the deadline.
bool shutdown(std::chrono::milliseconds grace);

// The last step of each executable's main: shutdown(grace); should a task still run then
// (one the page started just before its window closed), the process ends at once with
// `exit_status` and flushed output, without destroying static objects under that task.
void shutdown_or_exit(int exit_status, std::chrono::milliseconds grace = kEndingGrace);

}  // namespace varaza::runtime

#include "runtime/runtime_join.hpp"
