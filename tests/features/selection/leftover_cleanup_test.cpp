// The clean-up an export or download run makes before it writes: of the entries named
// like a temporary file it removes what a killed writer of this user left, and it never
// opens, let alone removes, anything else that bears such a name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>

#include "file/unique_fd.hpp"
#include "selection/download_run.hpp"
#include "selection/export_run.hpp"
#include "selection/partial_file.hpp"
#include "selection/test_paths.hpp"
#include "support/temp_folder.hpp"

namespace varaza::selection {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

const std::string kLeftoverName = ".varaza-partial-0123456789abcdef";
const std::string kOriginal = "IMG_1.jpg";
constexpr uid_t kOtherUser = 4242;

// The originals folder and the folder the run cleans up: one and the same for a download.
struct Folders {
  const TempFolder& originals;
  std::string cleaned;
  std::string entry() const { return cleaned + "/" + kLeftoverName; }
};

// The entry a case made, and what must stay open while the run looks at it.
struct Made {
  std::string name;
  std::shared_ptr<void> held;
  std::string cannot;  // why the entry cannot be made here, when it cannot
};

Made made(std::string name = kLeftoverName, std::shared_ptr<void> held = nullptr) {
  return {std::move(name), std::move(held), {}};
}

Made cannot(const char* call) {
  return {{}, nullptr, std::string(call) + ": " + std::strerror(errno)};
}

std::shared_ptr<UniqueFd> hold(int fd) { return std::make_shared<UniqueFd>(fd); }

// The name of the one temporary file a writer made in `folder`.
std::string partial_file_in(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (is_partial_file_name(name)) return name;
  }
  return "<none>";
}

// What a writer killed part-way leaves: its temporary file, unlocked.
Made killed_writer(const Folders& folders) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto writing = PartialFile::create_beside(at(folders.cleaned + "/IMG_2.jpg"));
    if (writing) (void)::write(writing->fd(), "half", 4);
    ::kill(::getpid(), SIGKILL);
  }
  ::waitpid(child, nullptr, 0);
  return made(partial_file_in(folders.cleaned));
}

Made other_users_file(const Folders& folders) {
  std::ofstream(folders.entry()) << "someone else's";
  if (::chown(folders.entry().c_str(), kOtherUser, kOtherUser) != 0) return cannot("chown");
  return made();
}

Made second_name_of_an_original(const Folders& folders) {
  fs::create_hard_link(folders.originals / kOriginal, folders.entry());
  return made();
}

Made file_being_written(const Folders& folders) {
  auto writing = PartialFile::create_beside(at(folders.cleaned + "/IMG_2.jpg"));
  if (!writing) return cannot("create_beside");
  return made(partial_file_in(folders.cleaned), std::make_shared<PartialFile>(std::move(*writing)));
}

Made symbolic_link_to_an_original(const Folders& folders) {
  fs::create_symlink(folders.originals / kOriginal, folders.entry());
  return made();
}

Made folder(const Folders& folders) {
  fs::create_directory(folders.entry());
  return made();
}

// Its reader would see any writer's open.
Made fifo_with_a_reader(const Folders& folders) {
  if (::mkfifo(folders.entry().c_str(), 0666) != 0) return cannot("mkfifo");
  return made(kLeftoverName, hold(::open(folders.entry().c_str(), O_RDONLY | O_NONBLOCK)));
}

Made device_node(const Folders& folders) {
  if (::mknod(folders.entry().c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    return cannot("mknod");  // a container may refuse it even to root
  }
  return made();
}

Made listening_socket(const Folders& folders) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (folders.entry().size() >= sizeof address.sun_path) return {{}, nullptr, "path too long"};
  std::strcpy(address.sun_path, folders.entry().c_str());
  auto socket = hold(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::bind(socket->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket->get(), 1) != 0) {
    return cannot("bind");
  }
  return made(kLeftoverName, socket);
}

enum class After {
  removed,
  kept,           // opened, only to find its lock held
  kept_unopened,  // neither it nor what it names was ever opened
};

struct Case {
  const char* label;
  std::function<Made(const Folders&)> make;
  After after;
  bool needs_root = false;
};

const Case kCases[] = {
    {"our_killed_writer", killed_writer, After::removed},
    {"another_users_file", other_users_file, After::kept_unopened, true},
    {"second_name_of_an_original", second_name_of_an_original, After::kept_unopened},
    {"file_being_written", file_being_written, After::kept},
    {"symbolic_link_to_an_original", symbolic_link_to_an_original, After::kept_unopened},
    {"folder", folder, After::kept_unopened},
    {"fifo_with_a_reader", fifo_with_a_reader, After::kept_unopened},
    {"device_node", device_node, After::kept_unopened, true},
    {"listening_socket", listening_socket, After::kept_unopened},
};

struct Run {
  const char* label;
  bool cleans_the_originals_folder;
  std::function<void(const TempFolder& originals, const std::string& cleaned)> run;
};

const Run kRuns[] = {
    {"export", false,
     [](const TempFolder& originals, const std::string& cleaned) {
       ExportJob job{originals.path().string(), cleaned, {}, {}, {}, ConflictSets({}, {})};
       ASSERT_TRUE(run_export_selected(std::move(job), [](const auto&) {}));
     }},
    {"download", true,
     [](const TempFolder&, const std::string& cleaned) {
       ASSERT_TRUE(run_download_annotations(cleaned, {}, ConflictSets({}, {}), [](const auto&) {}));
     }},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }
void PrintTo(const Run& r, std::ostream* out) { *out << r.label; }

// The names of the entries of some folders opened while it watches.
class OpenedNames {
 public:
  explicit OpenedNames(const std::set<std::string>& folders)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders)
      ::inotify_add_watch(fd_.get(), folder.c_str(), IN_OPEN);
  }
  bool watching() const { return bool(fd_); }

  std::set<std::string> so_far() const {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(fd_.get(), buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) names.insert(event->name);  // not the watched folder itself
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  UniqueFd fd_;
};

class LeftoverCleanupTest : public ::testing::TestWithParam<std::tuple<Case, Run>> {};

TEST_P(LeftoverCleanupTest, RemovesOnlyOurKilledWritersFiles) {
  const auto& [entry, run] = GetParam();
  if (entry.needs_root && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can make " << entry.label;
  }
  TempFolder originals;
  TempFolder exported;
  originals.write(kOriginal, "an original");
  const Folders folders{originals, run.cleans_the_originals_folder ? originals.path().string()
                                                                   : exported.path().string()};
  const Made made = entry.make(folders);
  if (!made.cannot.empty()) GTEST_SKIP() << made.cannot;
  const std::string path = folders.cleaned + "/" + made.name;
  struct stat before;
  ASSERT_EQ(::lstat(path.c_str(), &before), 0) << made.name;
  const OpenedNames opened({originals.path().string(), folders.cleaned});
  ASSERT_TRUE(opened.watching()) << std::strerror(errno);

  run.run(originals, folders.cleaned);

  struct stat after;
  const bool still_there = ::lstat(path.c_str(), &after) == 0 && same_file(before, after);
  EXPECT_EQ(still_there, entry.after != After::removed);
  if (entry.after == After::kept_unopened) {
    EXPECT_EQ(opened.so_far(), std::set<std::string>());
  }
  EXPECT_EQ(originals.read(kOriginal), "an original");
}

INSTANTIATE_TEST_SUITE_P(EntriesNamedLikeALeftover, LeftoverCleanupTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(kRuns)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_in_" +
                                  std::get<1>(info.param).label;
                         });

}  // namespace
}  // namespace varaza::selection
