/*
 * Exercises the runtime's blocking and task pools, its fan-out helpers (in-order joins,
 * parallel_for and its slot variant, the thread-count rule), pool bounds and shutdown. Thread
 * counts are taken by listing /proc/self/task, so these tests need a Linux proc file system. The
 * shutdown tests first call runtime::shutdown to start from stopped pools, then spawn again, which
 * shows the pools take work again after a shutdown. Jobs are handed over as std::function lvalues,
 * and results from run_blocking are tested and dereferenced like optionals.
 */
#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "runtime/reply.hpp"

namespace varaza {
namespace {

using namespace std::chrono_literals;

// Counts this process's threads as the entries under /proc/self/task, one per thread, the caller
// included.
std::size_t threads_of_this_process() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// Waits (at most 10 s) for `condition`.
template <class Condition>
bool eventually(Condition condition) {
  // Polls every 10 ms, up to 1000 times. It checks once more after the loop, so a condition met
  // during the last sleep still counts.
  for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(10ms);
  return condition();
}

TEST(RuntimeTest, BlockingJobsQueuedTogetherRunSideBySide) {
  // Two commands may hand the pool a job at the same moment; the second must not wait
  // for the first (here the first can end only once the second has run).
  auto second_ran = std::make_shared<std::promise<void>>();
  // Both promises are held by shared_ptr because each job keeps its own copy, so they stay valid
  // whichever thread finishes last.
  auto first_saw_it = std::make_shared<std::promise<bool>>();
  std::function<void()> first = [ran = second_ran->get_future().share(), first_saw_it] {
    // Reports whether the second job ran within 10 s. If the pool ran the jobs one after another,
    // this times out and reports false instead of hanging the test.
    first_saw_it->set_value(ran.wait_for(10s) == std::future_status::ready);
  };
  std::function<void()> second = [second_ran] { second_ran->set_value(); };
  ASSERT_TRUE(runtime::submit_blocking(first));
  ASSERT_TRUE(runtime::submit_blocking(second));
  EXPECT_TRUE(first_saw_it->get_future().get());
}

TEST(RuntimeTest, ABlockingJobAskingForAnotherRunsItInPlace) {
  // outer wraps the inner call's result, which wraps the comparison, hence three levels of checks.
  auto outer = runtime::run_blocking([] {
    const auto here = std::this_thread::get_id();
    // The inner job sees the same thread id only if it ran in place rather than being handed to
    // another pool thread.
    return runtime::run_blocking([&] { return std::this_thread::get_id() == here; });
  });
  ASSERT_TRUE(outer);
  ASSERT_TRUE(*outer);
  EXPECT_TRUE(**outer);
}

TEST(RuntimeTest, JoinKeepsInputOrderAndParallelForCoversEveryIndex) {
  std::vector<std::function<int()>> jobs;
  for (int i = 0; i < 40; ++i)
    jobs.push_back([i] {
      // Earlier jobs tend to sleep longer, (40 - i) % 7 ms: job 0 sleeps 5 ms and job 5 sleeps 0
      // ms. Jobs finish out of input order, so only the order of the results is checked.
      runtime::sleep_for(std::chrono::milliseconds((40 - i) % 7));
      return i;
    });
  // Results come back indexed like the input vector, whatever order the 16-way run finished in.
  auto results = runtime::join_in_order(std::move(jobs), 16);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(results[i], i);

  // The counters are atomic because outer items, and their nested inner items, may run on several
  // threads at once.
  std::vector<std::atomic<int>> hits(1000);
  runtime::parallel_for(hits.size(), [&](std::size_t i) {
    runtime::parallel_for(3, [&](std::size_t) { ++hits[i]; });  // nested fan-outs must not stall
  });
  for (auto& h : hits) EXPECT_EQ(h.load(), 3);
}

TEST(RuntimeTest, SlotsCoverEveryItemOnceAndNameAThreadInRange) {
  for (const std::size_t slots : {1u, 3u, 8u}) {
    // The counts include 0, which must make no call at all, and counts both below and far above
    // the slot numbers.
    for (const std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::atomic<std::thread::id>> owner(slots);
      std::atomic<bool> slot_shared{false};
      std::atomic<bool> slot_in_range{true};
      // Each item comes with a slot index. The test records the first thread seen in each slot and
      // flags any other thread that later uses that slot.
      runtime::parallel_for_slots(count, slots, [&](std::size_t item, std::size_t slot) {
        ++runs[item];
        if (slot >= slots) {
          slot_in_range = false;
          return;
        }
        std::thread::id none;
        const auto me = std::this_thread::get_id();
        // compare_exchange_strong claims an empty slot for this thread. On failure it loads the
        // current owner into none, so the slot counts as shared only when that owner is a
        // different thread.
        if (!owner[slot].compare_exchange_strong(none, me) && none != me) slot_shared = true;
      });
      for (std::size_t item = 0; item < count; ++item)
        EXPECT_EQ(runs[item], 1) << slots << " " << count << " " << item;
      EXPECT_TRUE(slot_in_range);
      EXPECT_FALSE(slot_shared) << "two threads used one slot";
    }
  }
}

TEST(RuntimeTest, SlotsRethrowTheFirstFaultAndStayUsable) {
  // Item 10 throws, and the exception must reach the caller with its own type.
  EXPECT_THROW(runtime::parallel_for_slots(100, 4,
                                           [](std::size_t item, std::size_t) {
                                             if (item == 10)
                                               throw std::runtime_error("item failed");
                                           }),
               std::runtime_error);
  // A second fan-out after the fault still runs all 50 items, so the failure left no slot or
  // thread stuck.
  std::atomic<int> done{0};
  runtime::parallel_for_slots(50, 4, [&](std::size_t, std::size_t) { ++done; });
  EXPECT_EQ(done, 50);
}

// A fan-out sized to its work runs on no more threads than asked, the caller always among them.
TEST(RuntimeTest, AFanOutUsesNoMoreThreadsThanAskedFor) {
  // Zero threads is accepted and is bounded below like one: the caller runs every item alone.
  for (const std::size_t threads : {0u, 1u, 2u, 3u}) {
    std::mutex mutex;
    std::set<std::thread::id> used;
    std::vector<std::atomic<int>> runs(64);
    runtime::parallel_for(runs.size(), threads, [&](std::size_t item) {
      ++runs[item];
      std::this_thread::sleep_for(1ms);  // long enough for every allowed helper to join
      std::lock_guard lock(mutex);
      used.insert(std::this_thread::get_id());
    });
    for (auto& r : runs) EXPECT_EQ(r.load(), 1) << threads;
    // max(threads, 1) means that with 0 or 1 allowed, only the caller's own thread may appear.
    EXPECT_LE(used.size(), std::max<std::size_t>(threads, 1)) << threads;
    EXPECT_TRUE(used.contains(std::this_thread::get_id())) << threads;
  }
}

TEST(RuntimeTest, AFanOutIsWorthOneThreadPerShareOfItsWork) {
  // The ceiling every case is clamped to.
  const std::size_t all = runtime::compute_threads();
  struct Case {
    std::size_t work;
    std::size_t share;
    std::size_t threads;
  };
  // One thread per whole share of work, at least one and at most all. 0 or 99 against 100 give 1,
  // 250 against 100 gives 2, a zero share gives all, and 2^40 against 1 is clamped to all.
  for (const Case& c :
       {Case{0, 100, 1}, Case{99, 100, 1}, Case{250, 100, std::min<std::size_t>(2, all)},
        Case{1000, 0, all}, Case{std::size_t{1} << 40, 1, all}}) {
    EXPECT_EQ(runtime::threads_worth(c.work, c.share), c.threads) << c.work << " / " << c.share;
  }
}

// Tasks and blocking jobs beyond their pool's bound wait for a free thread, and all run.
TEST(RuntimeTest, PoolsNeverRunMoreThreadsThanTheirBound) {
  struct Case {
    const char* pool;
    std::size_t bound;
    bool (*submit)(std::function<void()>&);
  };
  for (const Case& c :
       {Case{"task", runtime::kMaxTaskThreads, &runtime::submit_task},
        Case{"blocking", runtime::kMaxBlockingThreads, &runtime::submit_blocking}}) {
    // Counted before submitting, so the later check limits only the threads this pool adds.
    const std::size_t before = threads_of_this_process();
    std::latch release(1);
    std::atomic<std::size_t> running{0};
    std::atomic<std::size_t> finished{0};
    // Six more jobs than the bound, so at least six must wait in the queue.
    const std::size_t submitted = c.bound + 6;
    for (std::size_t i = 0; i < submitted; ++i) {
      std::function<void()> job = [&] {
        ++running;
        // Every job blocks on the same latch, so the running count only rises until the bound is
        // reached.
        release.wait();
        ++finished;
      };
      ASSERT_TRUE(c.submit(job)) << c.pool;
    }
    ASSERT_TRUE(eventually([&] { return running == c.bound; })) << c.pool;
    // A further pause gives any thread beyond the bound time to start, so the next checks would
    // catch it.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(running, c.bound) << c.pool;
    EXPECT_LE(threads_of_this_process(), before + c.bound) << c.pool;
    // Releasing lets the running jobs end and frees threads for the six that waited.
    release.count_down();
    EXPECT_TRUE(eventually([&] { return finished == submitted; })) << c.pool;
  }
}

// The process ends with no thread of ours left, even one still releasing what its task held
// after answering (as the command harness's task does while its main returns).
TEST(RuntimeTest, ShutdownLeavesNoThreadRunning) {
  // A first shutdown stops whatever earlier tests started, so before counts no pool thread.
  ASSERT_TRUE(runtime::shutdown(10s));
  const std::size_t before = threads_of_this_process();

  struct SlowToRelease {
    ~SlowToRelease() { std::this_thread::sleep_for(200ms); }
  };
  std::promise<void> answered;
  // The task owns a SlowToRelease whose destructor takes 200 ms, so its thread is still busy after
  // answered is set. The final count matches only if shutdown waits for that release.
  runtime::spawn_task([held = std::make_shared<SlowToRelease>(), &answered] {
    // Uses the blocking pool, parallel_for and join_in_order so that each kind of helper thread
    // exists when shutdown runs.
    auto blocking = runtime::run_blocking([] { return 1; });
    std::atomic<int> sum{0};
    runtime::parallel_for(64, [&](std::size_t) { ++sum; });
    std::vector<std::function<int()>> jobs(8, [] { return 2; });
    runtime::join_in_order(std::move(jobs), 4);
    answered.set_value();
  });
  answered.get_future().get();
  EXPECT_GT(threads_of_this_process(), before);

  ASSERT_TRUE(runtime::shutdown(10s));
  EXPECT_EQ(threads_of_this_process(), before);
}

TEST(RuntimeTest, ShutdownDropsQueuedTasksAndReportsOnesStillRunning) {
  ASSERT_TRUE(runtime::shutdown(10s));
  std::latch release(1);
  std::atomic<std::size_t> running{0};
  // Fills every task thread with a job parked on the latch, so the next spawned task can only
  // queue.
  for (std::size_t i = 0; i < runtime::kMaxTaskThreads; ++i) {
    runtime::spawn_task([&] {
      ++running;
      release.wait();
    });
  }
  ASSERT_TRUE(eventually([&] { return running == runtime::kMaxTaskThreads; }));
  std::promise<std::string> answer;
  bool ran = false;
  // This task only waits in the queue. Its captured Reply is the command that will be left without
  // an answer.
  runtime::spawn_task([&ran, reply = std::make_shared<runtime::Reply>([&](bool, std::string json) {
                               answer.set_value(json);
                             })] { ran = true; });

  // With the task threads still blocked, shutdown gives up after 100 ms and reports false.
  // Dropping the queued task releases its Reply, whose callback then receives the error string
  // checked next.
  EXPECT_FALSE(runtime::shutdown(100ms));
  EXPECT_EQ(answer.get_future().get(), R"("command ended without an answer")");
  release.count_down();
  EXPECT_TRUE(runtime::shutdown(10s));
  // The dropped task never ran, even after the threads were freed and the second shutdown
  // succeeded.
  EXPECT_FALSE(ran);
}

// A module's finisher runs at every shutdown before the pools stop: here a task that ends
// only once the finisher has run, so the shutdown succeeds only in that order.
TEST(RuntimeTest, ShutdownRunsTheRegisteredFinishersBeforeItStopsThePools) {
  ASSERT_TRUE(runtime::shutdown(10s));
  // Registered for the rest of the process, so it touches nothing of this test's stack.
  static std::atomic<int> finished{0};
  // The static initialiser registers the finisher once per process, even if this test runs again
  // in the same binary. finished then counts each shutdown's call.
  static const bool registered = (runtime::at_shutdown([] { ++finished; }), true);
  ASSERT_TRUE(registered);
  for (int round = 1; round <= 2; ++round) {
    const int before = finished;
    std::latch started(1);
    runtime::spawn_task([&started, before] {
      started.count_down();
      // Waits up to 30 s for the finisher to run. Shutdown can end this task in time only by
      // running the finisher first.
      for (int i = 0; i < 30'000 && finished == before; ++i) std::this_thread::sleep_for(1ms);
    });
    started.wait();
    EXPECT_TRUE(runtime::shutdown(5s)) << "round " << round;
    EXPECT_EQ(finished, before + 1) << "round " << round;
  }
}

TEST(RuntimeDeathTest, ATaskStillRunningAtTheEndEndsTheProcessAtOnce) {
  // The threadsafe style runs the child in a freshly started copy of the test binary, which gtest
  // advises once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // shutdown_or_exit must end the process with code 7 when the sleeping task outlives the 100 ms
  // wait. Reaching std::exit(0) would fail the test.
  EXPECT_EXIT(
      {
        std::latch started(1);
        runtime::spawn_task([&] {
          started.count_down();
          std::this_thread::sleep_for(60s);
        });
        started.wait();
        runtime::shutdown_or_exit(7, 100ms);
        std::exit(0);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace varaza
