#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace varaza::startup {
namespace {

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  char name[16] = {};
  std::thread::id runner;
  auto started = run_on_context_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
    runner = std::this_thread::get_id();
  });
  ASSERT_TRUE(started);
  EXPECT_EQ(stack, 8'388'608u);
  EXPECT_STREQ(name, "app-context");
  EXPECT_NE(runner, std::this_thread::get_id());
}

shell::AppContext faulting_build() { throw std::runtime_error("broken configuration"); }

shell::AppContext good_build() {
  shell::AppContext context;
  context.identity.version = {1, 3, 0};
  return context;
}

TEST(ContextThread, HandsTheContextBack) {
  EXPECT_EQ(build_context(&good_build).identity.version.text(), "1.3.0");
}

TEST(ContextThreadDeathTest, AFaultWhileBuildingIsFatal) {
  EXPECT_EXIT(build_context(&faulting_build), ::testing::ExitedWithCode(101),
              "^the generated application context failed during its creation\n$");
}

// With the address space capped just above what the process uses, no 8 MiB stack fits.
void cap_address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + (2u << 20);
  const rlimit cap{limit, limit};
  setrlimit(RLIMIT_AS, &cap);
}

TEST(ContextThreadDeathTest, AThreadThatCannotBeMadeIsFatal) {
  // A fresh process: a forked one could reuse the cached stack of an ended thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        cap_address_space();
        build_context(&good_build);
      },
      ::testing::ExitedWithCode(101), "^unable to create thread with 8MiB stack: .+\n$");
}

}  // namespace
}  // namespace varaza::startup
