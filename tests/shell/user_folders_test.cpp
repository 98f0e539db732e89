#include "shell/user_folders.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "support/temp_folder.hpp"

namespace varaza::shell {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// The claim runs on a thread of its own while this one turns the main loop, where the
// holder's listener answers; so two processes meet, one lock file between them.
std::optional<FolderHold> claim_beside_main_loop(const std::string& dir) {
  auto claim = std::async(std::launch::async, [&] { return claim_user_folders(dir, 30s); });
  while (claim.wait_for(10ms) != std::future_status::ready) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  return claim.get();
}

// `holder` listens, and a later start on `dir` is handed over to it: that start gets no
// folders, and the holder presents its window once. The count outlives the call, as the
// listener does.
void expect_hand_over(FolderHold& holder, const std::string& dir) {
  auto presented = std::make_shared<int>(0);
  holder.listen([presented] { ++*presented; });
  EXPECT_FALSE(claim_beside_main_loop(dir));
  EXPECT_EQ(*presented, 1);
}

TEST(UserFolders, ALaterStartIsHandedOverToTheWindowShowingThem) {
  // The second folder's path is longer than a socket address may be.
  const std::string names[] = {"com.dezizod.varaza",
                               std::string(70, 'a') + "/" + std::string(70, 'b')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempFolder base;
    const std::string dir = base / name;
    auto holder = claim_user_folders(dir, 0ms);
    ASSERT_TRUE(holder);
    expect_hand_over(*holder, dir);
  }
}

TEST(UserFolders, OtherFoldersAreNoneOfTheHoldersBusiness) {
  TempFolder base;
  auto holder = claim_user_folders(base / "one/com.dezizod.varaza", 0ms);
  ASSERT_TRUE(holder);
  holder->listen([] { ADD_FAILURE() << "presented for other folders"; });
  EXPECT_TRUE(claim_beside_main_loop(base / "two/com.dezizod.varaza"));
}

// A process whose window has closed is still finishing its work: a start then never
// hands over to it, but waits for its end and gets the folders, and a window, of its own.
TEST(UserFolders, AHolderWhoseWindowClosedIsWaitedFor) {
  TempFolder base;
  const std::string dir = base / "com.dezizod.varaza";
  auto holder = claim_user_folders(dir, 0ms);
  ASSERT_TRUE(holder);
  int presented = 0;
  holder->listen([&] { ++presented; });
  holder->stop_listening();

  auto later = std::async(std::launch::async, [&] { return claim_user_folders(dir, 30s); });
  EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout) << "went on beside the holder";
  holder.reset();
  auto hold = later.get();
  ASSERT_TRUE(hold);
  EXPECT_EQ(presented, 0);
  expect_hand_over(*hold, dir);
}

TEST(UserFolders, AHolderThatNeverEndsIsWaitedForOnlyAsLongAsThePatience) {
  TempFolder base;
  const std::string dir = base / "com.dezizod.varaza";
  auto holder = claim_user_folders(dir, 0ms);
  ASSERT_TRUE(holder);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(claim_user_folders(dir, 200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
}

TEST(UserFolders, WhatAnEndedProcessLeftBehindKeepsNothingOut) {
  TempFolder base;
  const std::string dir = base / "com.dezizod.varaza";
  base.write("com.dezizod.varaza/instance.lock", "");
  base.write("com.dezizod.varaza/instance.socket", "");
  auto holder = claim_user_folders(dir, 0ms);
  ASSERT_TRUE(holder);
  expect_hand_over(*holder, dir);
}

}  // namespace
}  // namespace varaza::shell
