// Writing one destination under fail, overwrite and skip, on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "selection/conflict_policy.hpp"
#include "selection/test_paths.hpp"
#include "support/temp_folder.hpp"

namespace varaza::selection {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Calls the conflict-policy copy on paths passed through `at`, with the guard defaulting to
// `no_originals()`.
WriteResult copy(const std::string& source, const std::string& destination, ConflictPolicy policy,
                 const OriginalsGuard& originals = no_originals()) {
  return copy_with_conflict_policy(at(source), at(destination), policy, originals);
}

WriteResult write(const std::string& destination, std::string_view bytes, ConflictPolicy policy,
                  const OriginalsGuard& originals = no_originals()) {
  return write_bytes_with_conflict_policy(at(destination), bytes, policy, originals);
}

TEST(ConflictSetsTest, OverwriteBeforeSkipThenFail) {
  // The first list is the overwrite names, the second the skip names. A name in both is expected
  // to get overwrite, and the duplicate "both.jpg" is tolerated.
  ConflictSets sets({"IMG_1.JPG", "both.jpg", "both.jpg"}, {"both.jpg", "skip.jpg", " pad.jpg"});
  EXPECT_EQ(sets.policy_for("IMG_1.JPG"), ConflictPolicy::overwrite);
  EXPECT_EQ(sets.policy_for("IMG_1.jpg"), ConflictPolicy::fail);  // byte for byte
  EXPECT_EQ(sets.policy_for("both.jpg"), ConflictPolicy::overwrite);
  EXPECT_EQ(sets.policy_for("skip.jpg"), ConflictPolicy::skip);
  EXPECT_EQ(sets.policy_for("pad.jpg"), ConflictPolicy::fail);  // no trimming
  // Empty lists and an empty name fall back to fail.
  EXPECT_EQ(ConflictSets({}, {}).policy_for(""), ConflictPolicy::fail);
}

// What stands at the destination before the write.
enum class Existing { nothing, file, folder, link_to_file, dangling_link };

// One row of the table run by both the copy and the write-bytes tests.
struct PolicyCase {
  const char* label;
  Existing existing;
  ConflictPolicy policy;
  // Any non-negative value is the errno the call must fail with.
  int expected_errno;  // -1: no error
  bool expected_skipped;
  // The folder and dangling-link rows expect the "<missing>" text, since nothing readable ends up
  // at dest.
  const char* dest_after;  // content read through the destination path afterwards
};

// Note the dangling-link rows: skip fails with EEXIST instead of skipping, while overwrite writes
// through the link, creating its target.
const PolicyCase kCases[] = {
    {"fail, nothing there", Existing::nothing, ConflictPolicy::fail, -1, false, "new"},
    {"fail, file", Existing::file, ConflictPolicy::fail, EEXIST, false, "old content"},
    {"fail, folder", Existing::folder, ConflictPolicy::fail, EEXIST, false, "<missing>"},
    {"fail, link to file", Existing::link_to_file, ConflictPolicy::fail, EEXIST, false,
     "old content"},
    {"fail, dangling link", Existing::dangling_link, ConflictPolicy::fail, EEXIST, false,
     "<missing>"},
    {"skip, nothing there", Existing::nothing, ConflictPolicy::skip, -1, false, "new"},
    {"skip, file", Existing::file, ConflictPolicy::skip, -1, true, "old content"},
    {"skip, folder", Existing::folder, ConflictPolicy::skip, -1, true, "<missing>"},
    {"skip, link to file", Existing::link_to_file, ConflictPolicy::skip, -1, true, "old content"},
    {"skip, dangling link", Existing::dangling_link, ConflictPolicy::skip, EEXIST, false,
     "<missing>"},
    {"overwrite, nothing there", Existing::nothing, ConflictPolicy::overwrite, -1, false, "new"},
    {"overwrite, longer file", Existing::file, ConflictPolicy::overwrite, -1, false, "new"},
    {"overwrite, folder", Existing::folder, ConflictPolicy::overwrite, EISDIR, false, "<missing>"},
    {"overwrite, link to file", Existing::link_to_file, ConflictPolicy::overwrite, -1, false,
     "new"},
    {"overwrite, dangling link", Existing::dangling_link, ConflictPolicy::overwrite, -1, false,
     "new"},
};

void prepare(const TempFolder& dir, Existing existing) {
  switch (existing) {
    case Existing::nothing: break;
    case Existing::file: dir.write("dest", "old content"); break;
    case Existing::folder: fs::create_directory(dir / "dest"); break;
    case Existing::link_to_file:
      dir.write("target", "old content");
      // The relative target "target" resolves inside the same temporary folder, so reading dest
      // reads that file.
      fs::create_symlink("target", dir / "dest");
      break;
    case Existing::dangling_link: fs::create_symlink("target", dir / "dest"); break;
  }
}

void check(const PolicyCase& c, const TempFolder& dir, const WriteResult& result) {
  SCOPED_TRACE(c.label);
  // Non-negative means the row expects an error; -1 takes the success branch.
  if (c.expected_errno >= 0) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().errnum, c.expected_errno);
  } else {
    // On an unexpected failure, the error text is printed with the assertion.
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(*result, c.expected_skipped ? WriteOutcome::skipped : WriteOutcome::written);
  }
  // Read through the path, so for a link this is the target's content.
  EXPECT_EQ(dir.read("dest"), c.dest_after);
  // A link is written through, never replaced.
  if (c.existing == Existing::link_to_file || c.existing == Existing::dangling_link) {
    EXPECT_TRUE(fs::is_symlink(dir / "dest"));
  }
}

TEST(ConflictPolicyTest, CopyEveryBranch) {
  for (const auto& c : kCases) {
    TempFolder dir;
    dir.write("source", "new");
    prepare(dir, c.existing);
    check(c, dir, copy(dir / "source", dir / "dest", c.policy));
    // Every branch must leave the source as it was.
    EXPECT_EQ(dir.read("source"), "new");
  }
}

TEST(ConflictPolicyTest, WriteBytesEveryBranch) {
  for (const auto& c : kCases) {
    TempFolder dir;
    prepare(dir, c.existing);
    check(c, dir, write(dir / "dest", "new", c.policy));
  }
}

TEST(ConflictPolicyTest, ErrorsCarryTheSystemText) {
  TempFolder dir;
  fs::create_directory(dir / "dest");
  auto result = write(dir / "dest", "x", ConflictPolicy::overwrite);
  ASSERT_FALSE(result);
  // System errors carry their text in the form "<message> (os error N)".
  EXPECT_EQ(result.error().text, "Is a directory (os error 21)");
  // An EISDIR error maps to copyFailed with the file name and the system text as detail.
  AppError error = to_app_error(result.error(), "dest");
  EXPECT_EQ(error.to_json_text(),
            R"x({"code":"copyFailed","fileName":"dest","detail":"Is a directory (os error 21)"})x");

  auto missing = copy(dir / "nothing", dir / "out", ConflictPolicy::fail);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
  // EEXIST maps to destinationFileExists with only the first name; the system text and the second
  // argument do not appear in the JSON.
  EXPECT_EQ(to_app_error(IoError{EEXIST, "File exists (os error 17)"}, "a", "b").to_json_text(),
            R"({"code":"destinationFileExists","fileName":"a"})");
}

TEST(ConflictPolicyTest, SourceIsOpenedBeforeTheDestinationIsLookedAt) {
  TempFolder dir;
  dir.write("dest", "kept");
  // The skip policy would skip the existing dest, yet the missing source fails first with ENOENT,
  // leaving dest as it was.
  auto result = copy(dir / "missing", dir / "dest", ConflictPolicy::skip);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().errnum, ENOENT);
  EXPECT_EQ(dir.read("dest"), "kept");
}

TEST(ConflictPolicyTest, MissingDestinationFolderFails) {
  TempFolder dir;
  // The parent folder "no" is not created; the write fails with ENOENT.
  auto result = write(dir / "no/dest", "x", ConflictPolicy::fail);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().errnum, ENOENT);
}

// An empty write still creates the file, and overwrite truncates an existing one to zero bytes.
TEST(ConflictPolicyTest, ZeroBytesMakeAnEmptyFile) {
  TempFolder dir;
  ASSERT_TRUE(write(dir / "new", "", ConflictPolicy::fail));
  EXPECT_EQ(dir.read("new"), "");
  dir.write("old", "something");
  ASSERT_TRUE(write(dir / "old", "", ConflictPolicy::overwrite));
  EXPECT_EQ(dir.read("old"), "");
}

TEST(ConflictPolicyTest, NewFilesFollowTheUmaskOverwrittenKeepTheirMode) {
  TempFolder dir;
  // With umask 022, new files are expected as 0644. The previous umask is restored before the
  // checks so other tests are not affected.
  mode_t previous = ::umask(022);
  dir.write("source", "bytes");
  ASSERT_TRUE(copy(dir / "source", dir / "copied", ConflictPolicy::fail));
  ASSERT_TRUE(write(dir / "written", "x", ConflictPolicy::skip));
  dir.write("kept", "old");
  fs::permissions(dir / "kept", fs::perms(0600));
  ASSERT_TRUE(write(dir / "kept", "new", ConflictPolicy::overwrite));
  ::umask(previous);
  EXPECT_EQ(fs::status(dir / "copied").permissions(), fs::perms(0644));
  EXPECT_EQ(fs::status(dir / "written").permissions(), fs::perms(0644));
  // The overwritten file keeps its 0600 instead of taking the new-file mode.
  EXPECT_EQ(fs::status(dir / "kept").permissions(), fs::perms(0600));
  EXPECT_EQ(dir.read("kept"), "new");
}

TEST(ConflictPolicyTest, CopiesLargeFilesWhole) {
  TempFolder dir;
  // 3 MiB plus 17 bytes, so the size is not a round number. The i*7 + i/1000 pattern makes each
  // byte depend on its position, so a dropped, repeated or misplaced block shows up in the
  // comparison.
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 1000);
  dir.write("big", bytes);
  ASSERT_TRUE(copy(dir / "big", dir / "copy", ConflictPolicy::fail));
  EXPECT_EQ(dir.read("copy"), bytes);
}

// Overwriting the source through a link to it would empty the original before a
// single byte is copied.
TEST(ConflictPolicyTest, OverwriteOntoTheSourceItselfLeavesItIntact) {
  // The same file is reached three ways: through a symlink, a hard link and its own path. Each
  // overwrite is refused with copyFailed and the original bytes survive.
  TempFolder dir;
  dir.write("photo.jpg", "original bytes");
  fs::create_symlink(dir / "photo.jpg", dir / "symlinked.jpg");
  fs::create_hard_link(dir / "photo.jpg", dir / "hardlinked.jpg");
  for (const char* dest : {"symlinked.jpg", "hardlinked.jpg", "photo.jpg"}) {
    auto result = copy(dir / "photo.jpg", dir / dest, ConflictPolicy::overwrite);
    ASSERT_FALSE(result) << dest;
    EXPECT_EQ(to_app_error(result.error(), dest).code(), ErrorCode::copyFailed);
    EXPECT_EQ(dir.read("photo.jpg"), "original bytes") << dest;
  }
}

// A FIFO with no reader would block an ordinary open for ever; a device is no file to
// overwrite.
TEST(ConflictPolicyTest, OverwriteRefusesWhatIsNotARegularFile) {
  TempFolder dir;
  // A FIFO with no reader, and a symlink to /dev/null, stand at paths an overwrite would open.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", dir / "device");
  dir.write("source", "bytes");
  for (const char* dest : {"fifo", "device"}) {
    auto copied = copy(dir / "source", dir / dest, ConflictPolicy::overwrite);
    ASSERT_FALSE(copied) << dest;
    // The refusal must not be EEXIST, which would map to destinationFileExists instead of
    // copyFailed.
    EXPECT_NE(copied.error().errnum, EEXIST);
    auto written = write(dir / dest, "x", ConflictPolicy::overwrite);
    ASSERT_FALSE(written) << dest;
    EXPECT_EQ(to_app_error(written.error(), dest).code(), ErrorCode::copyFailed);
  }
  // fail and skip never open an existing entry at all.
  EXPECT_EQ(write(dir / "fifo", "x", ConflictPolicy::fail).error().errnum, EEXIST);
  EXPECT_EQ(*write(dir / "fifo", "x", ConflictPolicy::skip), WriteOutcome::skipped);
}

// The guard lists the originals once and must still see a link made into them later in
// the run, even within the same tick of the clock that stamps the folder.
TEST(OriginalsGuardTest, SeesLinksMadeAfterItLooked) {
  TempFolder originals, out;
  originals.write("IMG_1.comment.txt", "old comment");
  out.write("plain", "old");
  out.write("later", "becomes an original");
  // The guard is built over the originals folder while it holds only IMG_1.comment.txt.
  const OriginalsGuard guard(at(originals.path()));
  // A file outside the originals folder is not refused.
  ASSERT_TRUE(write(out / "plain", "new", ConflictPolicy::overwrite, guard));
  // Its own entry in the originals folder is no other file.
  ASSERT_TRUE(write(originals / "IMG_1.comment.txt", "new", ConflictPolicy::overwrite, guard));
  EXPECT_EQ(originals.read("IMG_1.comment.txt"), "new");

  // A hard link made after the guard was built turns out/later into another entry of the originals
  // folder.
  ASSERT_EQ(::link((out / "later").c_str(), (originals / "IMG_2.jpg").c_str()), 0);
  auto refused = write(out / "later", "x", ConflictPolicy::overwrite, guard);
  ASSERT_FALSE(refused);
  // The refusal maps to copyFailed with its own detail, and the file is left unchanged.
  EXPECT_EQ(
      to_app_error(refused.error(), "later").to_json_text(),
      R"({"code":"copyFailed","fileName":"later","detail":"destination is another file of the originals folder"})");
  EXPECT_EQ(out.read("later"), "becomes an original");
}

}  // namespace
}  // namespace varaza::selection
