#include "shell/user_folders.hpp"

#include <glib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

namespace varaza::shell {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using Claim = Expected<std::optional<FolderHold>, FolderRefusal>;
using Reason = FolderRefusal::Reason;

const std::string kName = "com.dezizod.varaza";

void turn_main_loop() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The claim runs on a thread of its own while this one turns the main loop, where the
// holder's listener answers; so two processes meet, one lock file between them.
Claim claim_beside_main_loop(const std::string& dir, std::chrono::milliseconds patience = 30s) {
  auto claim = std::async(std::launch::async, [&] { return claim_user_folders(dir, patience); });
  while (claim.wait_for(1ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  return claim.get();
}

// The first start on `dir`, which must get the folders.
FolderHold first_holder(const std::string& dir) {
  auto claim = claim_user_folders(dir, 0ms);
  if (!claim || !*claim) {
    ADD_FAILURE() << "the first start did not get " << dir;
    return FolderHold();
  }
  return std::move(**claim);
}

// `holder` listens, and a later start on `dir` is handed over to it: that start gets no
// folders, and the holder presents its window once. The count outlives the call, as the
// listener does.
void expect_hand_over(FolderHold& holder, const std::string& dir) {
  auto presented = std::make_shared<int>(0);
  holder.listen([presented] { ++*presented; });
  auto claim = claim_beside_main_loop(dir);
  ASSERT_TRUE(claim) << refusal_text(claim.error());
  EXPECT_FALSE(*claim);
  EXPECT_EQ(*presented, 1);
}

TEST(UserFolders, ALaterStartIsHandedOverToTheWindowShowingThem) {
  // The second folder's path is longer than a socket address may be.
  const std::string names[] = {kName, std::string(70, 'a') + "/" + std::string(70, 'b')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempFolder base;
    const std::string dir = base / name;
    FolderHold holder = first_holder(dir);
    expect_hand_over(holder, dir);
  }
}

TEST(UserFolders, OtherFoldersAreNoneOfTheHoldersBusiness) {
  TempFolder base;
  FolderHold holder = first_holder(base / ("one/" + kName));
  holder.listen([] { ADD_FAILURE() << "presented for other folders"; });
  auto claim = claim_beside_main_loop(base / ("two/" + kName));
  ASSERT_TRUE(claim);
  EXPECT_TRUE(*claim);
}

// A process whose window has closed is still finishing its work: a start then never
// hands over to it, but waits for its end and gets the folders, and a window, of its own.
TEST(UserFolders, AHolderWhoseWindowClosedIsWaitedFor) {
  TempFolder base;
  const std::string dir = base / kName;
  auto holder = std::make_unique<FolderHold>(first_holder(dir));
  int presented = 0;
  holder->listen([&] { ++presented; });
  holder->stop_listening();

  auto later = std::async(std::launch::async, [&] { return claim_user_folders(dir, 30s); });
  EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout) << "went on beside the holder";
  holder.reset();
  auto claim = later.get();
  ASSERT_TRUE(claim && *claim);
  EXPECT_EQ(presented, 0);
  expect_hand_over(**claim, dir);
}

TEST(UserFolders, WhatAnEndedProcessLeftBehindKeepsNothingOut) {
  TempFolder base;
  const std::string dir = base / kName;
  base.write(kName + "/instance.lock", "");
  base.write(kName + "/instance.socket", "");
  FolderHold holder = first_holder(dir);
  expect_hand_over(holder, dir);
}

// Umask 000 made a socket anyone could knock on, and a folder made by someone else's
// habits kept its mode: both are the user's alone after a start, whatever came before.
TEST(UserFolders, TheFolderAndItsSocketAreTheUsersAlone) {
  struct Case {
    const char* what;
    mode_t before;  // 0: no folder yet
    mode_t after;
  };
  const Case cases[] = {
      {"a folder of mode 0755", 0755, 0700},
      {"a folder of mode 0750", 0750, 0700},
      {"a new folder", 0, 0700},
  };
  const mode_t umask_before = ::umask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder base;
    const std::string dir = base / kName;
    if (c.before) {
      ASSERT_EQ(::mkdir(dir.c_str(), c.before), 0);
    }
    auto claim = claim_user_folders(dir, 0ms);
    ASSERT_TRUE(claim) << refusal_text(claim.error());
    ASSERT_TRUE(*claim);
    struct stat folder, socket;
    ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, c.after);
    ASSERT_EQ(::stat((dir + "/instance.socket").c_str(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 07777, 0600u);
  }
  ::umask(umask_before);
}

// How one start on a holder's folders ended, in a form that can cross from a child process.
struct Outcome {
  enum class Kind { held, handed_over, refused } kind;
  Reason reason = Reason::folder_unusable;
  int error = 0;
  std::string text;

  static Outcome of(const Claim& claim) {
    if (!claim) {
      return {Kind::refused, claim.error().reason, claim.error().error,
              refusal_text(claim.error())};
    }
    return {*claim ? Kind::held : Kind::handed_over};
  }
};

// The start made by a process that may not write where root may: root's permissions
// would open every folder of this test.
Outcome claim_as_another_user(const std::string& dir) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {Outcome::Kind::held, {}, errno, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
         ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(2);
    }
    const Outcome outcome = Outcome::of(claim_user_folders(dir, 0ms));
    const int fields[] = {static_cast<int>(outcome.kind), static_cast<int>(outcome.reason),
                          outcome.error};
    const bool written = ::write(pipe_ends[1], fields, sizeof fields) == sizeof fields &&
                         ::write(pipe_ends[1], outcome.text.data(), outcome.text.size()) >= 0;
    ::_exit(written ? 0 : 3);
  }
  ::close(pipe_ends[1]);
  int fields[3] = {};
  std::string text;
  const bool read_fields = ::read(pipe_ends[0], fields, sizeof fields) == sizeof fields;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(read_fields && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the other user's start failed: " << status;
  return {static_cast<Outcome::Kind>(fields[0]), static_cast<Reason>(fields[1]), fields[2], text};
}

// One second start against each kind of holder, or against folders that cannot be held.
// A start that cannot make sure it is alone opens no window: it is refused, and says why.
TEST(UserFolders, AStartThatCannotHandOverIsRefusedAndSaysWhy) {
  struct Case {
    const char* what;
    // Prepares the folders (`dir` under `base`) and leaves a holder, if any, in `holder`.
    void (*prepare)(const TempFolder& base, const std::string& dir,
                    std::unique_ptr<FolderHold>& holder);
    bool as_another_user;
    Outcome::Kind kind;
    Reason reason;  // of a refusal, as the two below
    int error;
    const char* said;  // what the refusal's text names
  };
  const Case cases[] = {
      {"a holder whose window does not answer (stopped, or busy past the patience)",
       [](const TempFolder&, const std::string& dir, std::unique_ptr<FolderHold>& holder) {
         holder = std::make_unique<FolderHold>(first_holder(dir));  // never listens
       },
       false, Outcome::Kind::refused, Reason::holder_silent, 0, "does not answer"},
      {"a holder whose window closed and that does not end",
       [](const TempFolder&, const std::string& dir, std::unique_ptr<FolderHold>& holder) {
         holder = std::make_unique<FolderHold>(first_holder(dir));
         holder->listen([] {});
         holder->stop_listening();
       },
       false, Outcome::Kind::refused, Reason::holder_silent, 0, "does not answer"},
      {"a data folder that may not be written, with no lock file yet",
       [](const TempFolder& base, const std::string& dir, std::unique_ptr<FolderHold>&) {
         ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
         ASSERT_EQ(::mkdir(dir.c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
       },
       true, Outcome::Kind::refused, Reason::lock_unusable, EACCES, "lock file"},
      {"a lock file that cannot be opened for writing (a folder), beside a listening holder",
       [](const TempFolder&, const std::string& dir, std::unique_ptr<FolderHold>& holder) {
         ASSERT_TRUE(std::filesystem::create_directories(dir + "/instance.lock"));
         holder = std::make_unique<FolderHold>(first_holder(dir));
         holder->listen([] {});
       },
       false, Outcome::Kind::handed_over, Reason::lock_unusable, 0, ""},
      {"a data path longer than PATH_MAX",
       [](const TempFolder&, const std::string&, std::unique_ptr<FolderHold>&) {}, false,
       Outcome::Kind::refused, Reason::folder_unusable, ENAMETOOLONG, "data folder"},
      {"a folder named instance.socket",
       [](const TempFolder&, const std::string& dir, std::unique_ptr<FolderHold>&) {
         ASSERT_TRUE(std::filesystem::create_directories(dir + "/instance.socket"));
       },
       false, Outcome::Kind::refused, Reason::socket_unusable, EADDRINUSE, "socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder base;
    std::string dir = base / kName;
    if (c.error == ENAMETOOLONG) {  // names that each fit, together longer than PATH_MAX
      dir = base / std::string(PATH_MAX / 200, 'x');
      for (std::string part(200, 'y'); dir.size() <= PATH_MAX;) dir += "/" + part;
      dir += "/" + kName;
    }
    std::unique_ptr<FolderHold> holder;
    c.prepare(base, dir, holder);
    const Outcome outcome = c.as_another_user ? claim_as_another_user(dir)
                                              : Outcome::of(claim_beside_main_loop(dir, 300ms));
    EXPECT_EQ(outcome.kind, c.kind) << outcome.text;
    if (c.kind != Outcome::Kind::refused) continue;
    EXPECT_EQ(outcome.reason, c.reason) << outcome.text;
    EXPECT_EQ(outcome.error, c.error) << outcome.text;
    EXPECT_NE(outcome.text.find(c.said), std::string::npos) << outcome.text;
    // The text ends with where: the end of a long path stays, its middle goes.
    EXPECT_NE(outcome.text.find(kName), std::string::npos) << outcome.text;
    EXPECT_LT(outcome.text.size(), 300u) << outcome.text;
  }
}

// A knock, as a later start makes it: the answer is a byte once the window was presented.
UniqueFd knock(const std::string& dir) {
  UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir + "/instance.socket";
  EXPECT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  return peer;
}

bool answered(const UniqueFd& peer) {
  char byte;
  return ::recv(peer.get(), &byte, 1, MSG_DONTWAIT) == 1;
}

// Knocks that wait together are answered together, no more of them at once than a bound,
// so that the main loop's other work comes between two batches; a burst of them presents
// the window once, and a knock after the burst presents it again.
TEST(UserFolders, ABurstOfKnocksIsAnsweredInBatchesWithOnePresentation) {
  for (const int waiting : {10, kKnocksPerWakeUp + 5}) {
    SCOPED_TRACE(waiting);
    TempFolder base;
    const std::string dir = base / kName;
    FolderHold holder = first_holder(dir);
    auto presented = std::make_shared<int>(0);
    holder.listen([presented] { ++*presented; });
    std::vector<UniqueFd> knocks;
    for (int i = 0; i < waiting; ++i) knocks.push_back(knock(dir));
    const auto count_answered = [&] {
      int count = 0;
      for (const UniqueFd& peer : knocks) count += answered(peer);
      return count;
    };

    g_main_context_iteration(nullptr, FALSE);
    int answers = count_answered();
    EXPECT_EQ(answers, std::min(waiting, kKnocksPerWakeUp));
    turn_main_loop();
    answers += count_answered();
    EXPECT_EQ(answers, waiting);
    EXPECT_EQ(*presented, 1);

    std::this_thread::sleep_for(kBurstLength);
    knocks.clear();
    knocks.push_back(knock(dir));
    turn_main_loop();
    EXPECT_EQ(count_answered(), 1);
    EXPECT_EQ(*presented, 2);
  }
}

// Knocks as fast as a few processes can make them, each presentation as slow as a round
// trip to a display: the holder's main loop still runs its timers, and a real start is
// still handed over.
TEST(UserFolders, AFloodOfKnocksLeavesTheMainLoopTurning) {
  TempFolder base;
  const std::string dir = base / kName;
  FolderHold holder = first_holder(dir);
  auto presented = std::make_shared<int>(0);
  holder.listen([presented] {
    ++*presented;
    std::this_thread::sleep_for(1ms);
  });

  std::atomic<bool> flooding = true;
  std::atomic<int> knocks = 0;
  std::atomic<int> ended = 0;
  std::vector<std::thread> flood;
  for (int i = 0; i < 4; ++i) {
    flood.emplace_back([&] {
      while (flooding) {
        knock(dir);
        ++knocks;
      }
      ++ended;
    });
  }
  int ticks = 0;
  const guint timer = g_timeout_add(
      10,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &ticks);

  // Thousands of knocks arrive while the timer keeps ticking; then a start among them.
  const auto cap = std::chrono::steady_clock::now() + 60s;
  while ((knocks < 5000 || ticks < 50) && std::chrono::steady_clock::now() < cap) {
    g_main_context_iteration(nullptr, TRUE);
  }
  EXPECT_GE(knocks, 5000);
  EXPECT_GE(ticks, 50) << "the main loop stood still under " << knocks << " knocks";
  auto claim = claim_beside_main_loop(dir);
  EXPECT_TRUE(claim && !*claim) << "a real start was not handed over during the flood";

  flooding = false;
  // Knockers may wait for room in the backlog: the loop turns until each has seen it.
  while (ended < static_cast<int>(flood.size())) g_main_context_iteration(nullptr, FALSE);
  for (std::thread& knocker : flood) knocker.join();
  g_source_remove(timer);
  turn_main_loop();
  EXPECT_LT(*presented, knocks / 4) << "presented for almost every knock";
}

}  // namespace
}  // namespace varaza::shell
