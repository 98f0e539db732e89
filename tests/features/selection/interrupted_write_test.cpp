// A write that stops part-way: in a child process whose files may not grow past a few
// kilobytes, the write fails with EFBIG (SIGXFSZ ignored) or the child is killed by
// SIGXFSZ, the way a full disk or a crash would stop it. Whatever stood at the
// destination must stand there afterwards, byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "selection/conflict_policy.hpp"
#include "selection/download_run.hpp"
#include "selection/export_run.hpp"
#include "selection/partial_file.hpp"
#include "selection/test_paths.hpp"
#include "support/temp_folder.hpp"

namespace varaza::selection {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Runs each writer in a forked child whose file size limit stops the write part-way. The parent
// then checks that the destination is unchanged and what else the write left in the folder. The
// child reports how the write ended as its exit status, using the Ended values, or dies by
// SIGXFSZ; the parent compares this with the case table. Four writers (copy, byte write, export
// annotation, download annotation) are crossed with three conflict policies, with and without an
// earlier copy, and with the signal either ignored or left to kill. Further tests cover writes
// with room enough and the removal of leftover temporary files.
constexpr rlim_t kFileSizeLimit = 16 * 1024;
// 64 KiB is four times the 16 KiB limit, so any write of it that gets started crosses the limit
// part-way.
const std::string kNewContent(64 * 1024, 'n');
const std::string kEarlierCopy = "the earlier, complete copy";
const std::string kName = "IMG_1.comment.txt";

// How the write in the child ended, as its exit status.
enum Ended : int { written = 100, skipped, exists, too_large, other_failure };

// Maps a low-level write result to an exit status. Success becomes written or skipped, EEXIST
// becomes exists, EFBIG becomes too_large, and anything else other_failure.
Ended ended_by(const WriteResult& result) {
  if (result) return *result == WriteOutcome::written ? written : skipped;
  if (result.error().errnum == EEXIST) return exists;
  return result.error().errnum == EFBIG ? too_large : other_failure;
}

// Here the size failure is recognised by its os error text inside the error's JSON, and a refused
// existing file by its code.
Ended ended_by(const AppError& error) {
  if (error.code() == ErrorCode::destinationFileExists) return exists;
  return error.to_json_text().find("(os error 27)") != std::string::npos ? too_large
                                                                         : other_failure;
}

// Overwrite puts kName in the first set and skip in the second. Fail leaves both empty, so an
// existing file is refused.
ConflictSets sets_for(ConflictPolicy policy) {
  if (policy == ConflictPolicy::overwrite) return ConflictSets({kName}, {});
  if (policy == ConflictPolicy::skip) return ConflictSets({}, {kName});
  return ConflictSets({}, {});
}

// One writer of `kNewContent` to `folder`/kName, run in the child.
struct Writer {
  const char* label;
  std::function<Ended(const TempFolder& folder, ConflictPolicy policy)> write;
};

// Each writer targets folder/kName. The copy reads the source file, which the test fills with
// kNewContent.
const Writer kWriters[] = {
    {"copy",
     [](const TempFolder& folder, ConflictPolicy policy) {
       return ended_by(copy_with_conflict_policy(at(folder / "source"), at(folder / kName), policy,
                                                 no_originals()));
     }},
    {"bytes",
     [](const TempFolder& folder, ConflictPolicy policy) {
       return ended_by(write_bytes_with_conflict_policy(at(folder / kName), kNewContent, policy,
                                                        no_originals()));
     }},
    {"export annotation",
     [](const TempFolder& folder, ConflictPolicy policy) {
       // Stays other_failure if no record is emitted.
       Ended ended = other_failure;
       const ExportEmitter emit = [&](const SelectionExportProgress& record) {
         if (auto* failed = std::get_if<progress::SidecarFailed>(&record.record)) {
           ended = ended_by(failed->error.error);
         } else {
           // Any record other than a failure or SidecarDone counts as skipped.
           ended = std::holds_alternative<progress::SidecarDone>(record.record) ? written : skipped;
         }
       };
       write_one_annotation_sidecar(at(folder.path()), PlannedFile{kName, kNewContent},
                                    sets_for(policy), no_originals(), emit);
       return ended;
     }},
    {"download annotation",
     [](const TempFolder& folder, ConflictPolicy policy) {
       // One fetched comment for IMG_1.jpg, which the download names IMG_1.comment.txt, that is
       // kName.
       FetchedAnnotations fetched;
       fetched.annotations.push_back({0, "IMG_1.jpg", kNewContent, std::nullopt, std::nullopt});
       Ended ended = other_failure;
       const DownloadEmitter emit = [&](const AnnotationDownloadProgress& record) {
         if (auto* failed = std::get_if<progress::FileFailed>(&record.record)) {
           ended = ended_by(failed->error.error);
         } else if (std::holds_alternative<progress::FileDone>(record.record)) {
           ended = written;
         } else if (std::holds_alternative<progress::FileSkipped>(record.record)) {
           ended = skipped;
         }
       };
       (void)run_download_annotations(folder.path().string(), fetched, sets_for(policy), emit);
       // The run's own return value is ignored; only the emitted record decides the result.
       return ended;
     }},
};

// fails ignores SIGXFSZ so the write returns EFBIG; kills keeps the default action, which ends the
// child.
enum class Stop { fails, kills };

struct ChildEnd {
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
};

// Forks, limits the child's file size to kFileSizeLimit, sets SIGXFSZ as chosen, runs the write
// and leaves through _exit with its Ended value, so the child never returns into the test
// framework. The parent waits, then returns either the signal that ended the child or its exit
// status.
ChildEnd run_limited(Stop stop, const std::function<Ended()>& write) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);  // no core file of the intended kill
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, stop == Stop::fails ? SIG_IGN : SIG_DFL);
    ::_exit(write());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
  return {WEXITSTATUS(status), 0};
}

// The entries of `folder` other than those named.
std::set<std::string> others_in(const TempFolder& folder, const std::set<std::string>& named) {
  // Every entry type is listed, so a leftover shows up whatever kind of file it is.
  std::set<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::string name = entry.path().filename().string();
    if (!named.contains(name)) others.insert(std::move(name));
  }
  return others;
}

struct Case {
  ConflictPolicy policy;
  bool earlier_copy;
  Ended if_the_write_fails;  // what a write stopped by EFBIG reports
};

// With an earlier copy, fail stops at the existing file and skip leaves it alone, so neither
// writes enough to reach the limit. Every other case, overwrite onto an earlier copy included,
// starts a new file and is stopped by the limit.
const Case kCases[] = {
    {ConflictPolicy::fail, false, too_large},      {ConflictPolicy::fail, true, exists},
    {ConflictPolicy::skip, false, too_large},      {ConflictPolicy::skip, true, skipped},
    {ConflictPolicy::overwrite, false, too_large}, {ConflictPolicy::overwrite, true, too_large},
};

const char* policy_name(ConflictPolicy policy) {
  switch (policy) {
    case ConflictPolicy::fail: return "fail";
    case ConflictPolicy::skip: return "skip";
    case ConflictPolicy::overwrite: return "overwrite";
  }
  return "?";
}

// 4 writers × 6 cases × 2 stops give 48 runs, each in a fresh folder.
TEST(InterruptedWriteTest, LeavesTheDestinationAsItWas) {
  for (const Writer& writer : kWriters) {
    for (const Case& c : kCases) {
      for (Stop stop : {Stop::fails, Stop::kills}) {
        SCOPED_TRACE(std::string(writer.label) + ", " + policy_name(c.policy) +
                     (c.earlier_copy ? ", earlier copy" : ", nothing there") +
                     (stop == Stop::fails ? ", EFBIG" : ", killed"));
        TempFolder folder;
        folder.write("source", kNewContent);
        if (c.earlier_copy) folder.write(kName, kEarlierCopy);
        const ChildEnd end = run_limited(stop, [&] { return writer.write(folder, c.policy); });

        // Only cases that actually start writing can be killed by SIGXFSZ. The others exit
        // normally with their expected status even when the signal is left at its default.
        const bool stopped_part_way = c.if_the_write_fails == too_large;
        if (stop == Stop::kills && stopped_part_way) {
          EXPECT_EQ(end.signal, SIGXFSZ);
        } else {
          EXPECT_EQ(end.exit_status, c.if_the_write_fails);
        }
        // The expected value <missing> stands for a destination that must still not exist.
        EXPECT_EQ(folder.read(kName), c.earlier_copy ? kEarlierCopy : "<missing>");
        const std::set<std::string> others = others_in(folder, {"source", kName});
        // A write that fails with EFBIG leaves nothing besides source and kName. A killed writer
        // has no chance to clean up, so it is checked only by the loop below.
        if (stop == Stop::fails) {
          EXPECT_TRUE(others.empty()) << *others.begin();
        }
        // What a killed writer leaves is hidden and has no extension: no photo, no companion.
        for (const std::string& name : others) {
          EXPECT_TRUE(name.starts_with('.') && name.find('.', 1) == std::string::npos) << name;
        }
      }
    }
  }
}

// The same writes with room enough: the bytes arrive whole and nothing else is left.
TEST(InterruptedWriteTest, WithRoomEnoughTheWriteIsWhole) {
  // Run in-process without the limit: fail with no file there and overwrite onto the earlier copy
  // must both end as written.
  for (const Writer& writer : kWriters) {
    for (ConflictPolicy policy : {ConflictPolicy::fail, ConflictPolicy::overwrite}) {
      SCOPED_TRACE(std::string(writer.label) + ", " + policy_name(policy));
      TempFolder folder;
      folder.write("source", kNewContent);
      if (policy == ConflictPolicy::overwrite) folder.write(kName, kEarlierCopy);
      EXPECT_EQ(writer.write(folder, policy), written);
      EXPECT_EQ(folder.read(kName), kNewContent);
      EXPECT_TRUE(others_in(folder, {"source", kName}).empty());
    }
  }
}

TEST(PartialLeftoversTest, OnlyThoseOfWritersThatAreGoneAreRemoved) {
  TempFolder folder;
  const std::string leftover = ".varaza-partial-0123456789abcdef";
  folder.write(leftover, "half a copy");
  // Names close to ours but not ours, and entries that are not files.
  const std::set<std::string> users = {
      ".varaza-partial-0123456789ABCDEF",  ".varaza-partial-0123",
      ".varaza-partial-0123456789abcdef0", "varaza-partial-0123456789abcdef",
      ".varaza-partial-0123456789abcdeg",  "IMG_1.jpg"};
  // Six look-alike names: upper-case letters, too short, one character too long, no leading dot, a
  // letter outside the pattern, and an ordinary photo. All must survive the clean-up.
  for (const std::string& name : users) folder.write(name, "the user's");
  // Entries with a matching name that are a folder and a symlink rather than regular files must
  // also stay.
  fs::create_directory(folder / ".varaza-partial-00000000000000aa");
  fs::create_symlink(folder / "IMG_1.jpg", folder / ".varaza-partial-00000000000000bb");
  // A writer at work right now: its temporary file is locked.
  auto working = PartialFile::create_beside(at(folder / "IMG_2.jpg"));
  ASSERT_TRUE(working);
  ASSERT_EQ(::write(working->fd(), "half", 4), 4);

  remove_partial_leftovers(at(folder.path()));

  const std::set<std::string> left = others_in(folder, {});
  EXPECT_FALSE(left.contains(leftover));
  for (const std::string& name : users) EXPECT_EQ(folder.read(name), "the user's") << name;
  EXPECT_TRUE(fs::is_directory(folder / ".varaza-partial-00000000000000aa"));
  EXPECT_TRUE(fs::is_symlink(folder / ".varaza-partial-00000000000000bb"));
  EXPECT_EQ(left.size(), users.size() + 3);  // the folder, the link, the working file

  // Placing the working file renames it to IMG_2.jpg with the bytes written so far, so the entry
  // count stays the same.
  ASSERT_TRUE(working->place_without_replacing(at(folder / "IMG_2.jpg")));
  EXPECT_EQ(folder.read("IMG_2.jpg"), "half");
  EXPECT_EQ(others_in(folder, {}).size(), users.size() + 3);
}

// Export and download runs call the clean-up on their output folder before they write.
TEST(PartialLeftoversTest, TheNextExportOrDownloadRunRemovesAKilledWritersFile) {
  TempFolder folder;
  folder.write("source", kNewContent);
  // A copy killed under the fail policy leaves its temporary file behind.
  const ChildEnd end = run_limited(Stop::kills, [&] {
    return ended_by(copy_with_conflict_policy(at(folder / "source"), at(folder / "IMG_1.jpg"),
                                              ConflictPolicy::fail, no_originals()));
  });
  ASSERT_EQ(end.signal, SIGXFSZ);
  const std::set<std::string> left = others_in(folder, {"source"});
  // There is exactly one leftover, recognised by is_partial_file_name, and the clean-up removes it
  // because its writer is gone.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(is_partial_file_name(*left.begin())) << *left.begin();
  remove_partial_leftovers(at(folder.path()));
  EXPECT_TRUE(others_in(folder, {"source"}).empty());
}

}  // namespace
}  // namespace varaza::selection
