// The detector's thread pool: every item once, on a worker it names, run after run.
#include "face/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace varaza::face {
namespace {

// Each pool is reused across the counts, including 0, so run must finish with no items and leave
// the pool ready. The counters are atomic because items may run at the same time.
TEST(FaceWorkerPool, RunsEveryItemOnceRunAfterRun) {
  for (const std::size_t workers : {1u, 3u, 8u}) {
    WorkerPool pool(workers);
    for (const std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
      std::vector<std::atomic<int>> runs(count);
      std::atomic<bool> worker_in_range{true};
      pool.run(count, [&](std::size_t item, std::size_t worker) {
        ++runs[item];
        if (worker >= pool.workers()) worker_in_range = false;
      });
      for (std::size_t item = 0; item < count; ++item)
        EXPECT_EQ(runs[item], 1) << workers << " " << count << " " << item;
      EXPECT_TRUE(worker_in_range);
    }
  }
}

// Item 10 throws; run must pass that exception to the caller, and the same pool must then complete
// all 50 items of a fresh run.
TEST(FaceWorkerPool, RethrowsTheFailureOfAnItemAndStaysUsable) {
  WorkerPool pool(4);
  EXPECT_THROW(pool.run(100,
                        [](std::size_t item, std::size_t) {
                          if (item == 10) throw std::runtime_error("item failed");
                        }),
               std::runtime_error);
  std::atomic<int> done{0};
  pool.run(50, [&](std::size_t, std::size_t) { ++done; });
  EXPECT_EQ(done, 50);
}

}  // namespace
}  // namespace varaza::face
