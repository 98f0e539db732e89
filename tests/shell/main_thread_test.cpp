// Built without NDEBUG whatever the build type, so that the check is the debug builds' one.
#include "shell/main_thread.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace varaza::shell {
namespace {

bool on_main_thread_elsewhere() {
  bool seen = true;
  std::thread([&] { seen = on_main_thread(); }).join();
  return seen;
}

TEST(MainThread, OnlyTheMarkedThreadIsTheMainThread) {
  EXPECT_FALSE(on_main_thread()) << "before any thread is marked";
  mark_main_thread();
  EXPECT_TRUE(on_main_thread());
  EXPECT_FALSE(on_main_thread_elsewhere());
  expect_main_thread();  // passes on the marked thread
}

TEST(MainThreadDeathTest, AMainThreadCallOnAnotherThreadStopsTheProcess) {
  EXPECT_DEATH(
      {
        std::thread(mark_main_thread).join();
        expect_main_thread();
      },
      "main_thread_test\\.cpp:[0-9]+: .*is main-thread only and was called on another thread");
}

}  // namespace
}  // namespace varaza::shell
