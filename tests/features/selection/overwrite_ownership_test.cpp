// Overwrite puts a new file in place of the earlier copy; the new one takes over the
// earlier copy's permission bits, and its owner and group as far as the writer may set
// them. A writer that is not root runs in a child process dropped to another user.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "selection/conflict_policy.hpp"
#include "selection/test_paths.hpp"
#include "support/temp_folder.hpp"

namespace varaza::selection {
namespace {

using testing::TempFolder;

struct Owner {
  uid_t user;
  gid_t group;
};

constexpr uid_t kAlice = 4201;
constexpr gid_t kShared = 4301;  // the writer who is not root is a member
constexpr Owner kRoot{0, 0};
constexpr Owner kWriter{4202, 4303};  // a user who is not root, in kShared besides
constexpr Owner kAliceShared{kAlice, kShared};
constexpr Owner kAliceStranger{kAlice, 4302};  // a group the writer is not in
constexpr Owner kWriterShared{kWriter.user, kShared};

enum class Writer { root, member_of_shared };

struct Row {
  const char* label;
  Writer writer;
  Owner earlier;
  mode_t earlier_mode;
  Owner after;
  mode_t mode_after;
};

const Row kRows[] = {
    {"another_owner_and_group_group_writable", Writer::root, kAliceShared, 0664, kAliceShared,
     0664},
    {"the_writers_own", Writer::root, kRoot, 0640, kRoot, 0640},
    // New content loses the setuid and setgid bits, as writing over the file in place would.
    {"set_ids_of_another_owner", Writer::root, kAliceShared, 06775, kAliceShared, 0775},
    {"owner_cannot_be_given_away_group_can", Writer::member_of_shared, kAliceShared, 0664,
     kWriterShared, 0664},
    {"neither_can_be_set", Writer::member_of_shared, kAliceStranger, 0666, kWriter, 0666},
    {"a_members_own_in_the_shared_group", Writer::member_of_shared, kWriterShared, 0660,
     kWriterShared, 0660},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

bool overwrite(const std::string& destination) {
  auto written = write_bytes_with_conflict_policy(at(destination), "new", ConflictPolicy::overwrite,
                                                  no_originals());
  return written && *written == WriteOutcome::written;
}

// Overwrites as `kWriter` in a child process; whether it wrote.
bool overwrite_as_member(const std::string& destination) {
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {kShared};
    const bool dropped = ::setgroups(1, groups) == 0 &&
                         ::setresgid(kWriter.group, kWriter.group, kWriter.group) == 0 &&
                         ::setresuid(kWriter.user, kWriter.user, kWriter.user) == 0;
    ::_exit(dropped && overwrite(destination) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class OverwriteOwnershipTest : public ::testing::TestWithParam<Row> {};

TEST_P(OverwriteOwnershipTest, KeepsWhatTheWriterMaySet) {
  const Row& row = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to other users and groups";
  TempFolder folder;
  ::chmod(folder.path().c_str(), 0777);  // the writer that is not root makes its file there
  const std::string destination = folder.write("IMG_1.jpg", "the earlier copy");
  ASSERT_EQ(::chown(destination.c_str(), row.earlier.user, row.earlier.group), 0);
  ASSERT_EQ(::chmod(destination.c_str(), row.earlier_mode), 0);

  EXPECT_TRUE(row.writer == Writer::root ? overwrite(destination)
                                         : overwrite_as_member(destination));

  struct stat after;
  ASSERT_EQ(::stat(destination.c_str(), &after), 0);
  EXPECT_EQ(folder.read("IMG_1.jpg"), "new");
  EXPECT_EQ(after.st_uid, row.after.user);
  EXPECT_EQ(after.st_gid, row.after.group);
  EXPECT_EQ(after.st_mode & 07777, row.mode_after);
}

INSTANTIATE_TEST_SUITE_P(EarlierCopies, OverwriteOwnershipTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace varaza::selection
