/*
 * Tests the start: the application context is built on a separate named thread with an 8 MiB stack
 * and handed back. Every fatal case ends the process with code 101 and a fixed line on standard
 * error: a throwing build, a thread that cannot be made, a shell that is not built.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/app_context.hpp"
#include "support/temp_folder.hpp"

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
    // Sixteen bytes is the most a Linux thread name takes, the terminating zero included.
    pthread_getname_np(pthread_self(), name, sizeof name);
    runner = std::this_thread::get_id();
  });
  ASSERT_TRUE(started);
  // 8,388,608 bytes is 8 × 1024 × 1024, the 8 MiB the fatal message below names.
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
  // The anchors ^ and \n$ demand that this line is all the child writes to standard error.
  EXPECT_EXIT(build_context(&faulting_build), ::testing::ExitedWithCode(101),
              "^the generated application context failed during its creation\n$");
}

// With the address space capped just above what the process uses, no 8 MiB stack fits.
void cap_address_space() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  // The first number in statm is the program's total size in pages: 50,000 pages of 4,096 bytes
  // give 204,800,000 bytes, plus 2u << 20 = 2,097,152 bytes of room, too little for an 8 MiB
  // stack.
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

void tell_on_standard_error(std::string_view text) {
  std::fprintf(stderr, "told: %.*s\n", static_cast<int>(text.size()), text.data());
}

TEST(StartupDeathTest, AShellThatIsNotBuiltEndsTheStartAndOnlyARefusalIsTold) {
  // With tell_user true the text also goes to the teller, so a second "told:" line follows; with
  // false, below, only the error line appears.
  EXPECT_EXIT(fail_to_build({"the folders are held", true}, &tell_on_standard_error),
              ::testing::ExitedWithCode(101),
              "^error while running the application: the folders are held\n"
              "told: the folders are held\n$");
  EXPECT_EXIT(fail_to_build({"cannot start the window toolkit", false}, &tell_on_standard_error),
              ::testing::ExitedWithCode(101),
              "^error while running the application: cannot start the window toolkit\n$");
}

// The whole start on folders it cannot guard: no display here, so the message window
// stays unseen and standard error says it.
TEST(StartupDeathTest, AStartThatCannotGuardItsFoldersOpensNoWindow) {
  varaza::testing::TempFolder base;
  const std::string identifier = build_context(&build_app_context).identity.identifier;
  // A directory stands where the socket would be bound, so no socket can be made there; the folder
  // is named by the real context's identifier under the XDG_DATA_HOME set below.
  std::filesystem::create_directories(base / (identifier + "/instance.socket"));
  GTEST_FLAG_SET(death_test_style, "fast");  // the child starts in `base`
  // The pattern has no ^ anchor, so other output from the child may come before the error line.
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", base.path().c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        run();
      },
      ::testing::ExitedWithCode(101),
      "error while running the application: The socket .*instance.socket\n");
}

}  // namespace
}  // namespace varaza::startup
