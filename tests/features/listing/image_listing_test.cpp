/*
 * Lists the regular files directly inside one folder whose extension, after the last dot and
 * lower-cased, is both supported and among the requested ones. Results are sorted by unsigned
 * bytes, keeping walk order for equal names. Names that are not valid UTF-8 are shown with
 * replacement characters, while `os_path` keeps the bytes needed to open the file. Failures come
 * back as `notADirectory` or `directoryReadFailed`. The fixture gives each test a fresh
 * `TempFolder`; `touch` makes files in it, `names` lists it, and the last test goes through the
 * command dispatcher.
 */
#include "listing/image_listing.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/invoke.hpp"
#include "support/temp_folder.hpp"

namespace varaza::listing {
namespace {

namespace fs = std::filesystem;

class ImageListingTest : public ::testing::Test {
 protected:
  // Names are relative to the folder, so a name such as "d.jpg/inside.jpg" needs its sub-folder
  // made first; the single "x" makes each file non-empty.
  void touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  // A failed listing is recorded with its error's JSON and gives an empty list, so the equality
  // that follows fails too.
  std::vector<std::string> names(const std::vector<std::string>& extensions) {
    auto listed = list_images(folder_.path().string(), extensions);
    EXPECT_TRUE(listed) << (listed ? "" : listed.error().to_json_text());
    std::vector<std::string> out;
    if (listed) {
      for (const ImageEntry& entry : *listed) out.push_back(entry.fileName);
    }
    return out;
  }
  testing::TempFolder folder_;
};

using Names = std::vector<std::string>;

// "d.jpg" is a directory and is left out despite its extension; "notes.txt" is never requested.
TEST_F(ImageListingTest, KeepsRequestedSupportedRegularFilesInByteOrder) {
  for (const char* name : {"b.JPG", "a.jpeg", "c.png", "notes.txt"}) touch(name);
  fs::create_directory(folder_.path() / "d.jpg");
  touch("d.jpg/inside.jpg");  // sub-folders are not walked
  EXPECT_EQ(names({"jpg", "jpeg"}), (Names{"a.jpeg", "b.JPG"}));
  // A duplicated requested extension still yields each file once.
  EXPECT_EQ(names({"png", "png", "jpeg"}), (Names{"a.jpeg", "c.png"}));
}

TEST_F(ImageListingTest, ComparesExtensionsLowerCasedOnBothSides) {
  for (const char* name : {"x.jpg", "y.JPG", "z.Jpg", "t.TİF", "u.tif", "k.\xE2\x84\xAA"})
    touch(name);
  struct Case {
    std::vector<std::string> extensions;
    Names expected;
  };
  // Only the requested extension is lower-cased: dots and spaces are kept as given, so ".jpg" and
  // " jpg" match nothing.
  const Case cases[] = {
      {{"JPG"}, {"x.jpg", "y.JPG", "z.Jpg"}},
      {{"jpg"}, {"x.jpg", "y.JPG", "z.Jpg"}},
      {{".jpg"}, {}},  // no removal of dots
      {{" jpg"}, {}},  // no trimming
      {{"gif"}, {}},   // not a supported extension
      {{}, {}},
      {{"TİF"}, {}},  // İ lower-cases to i + U+0307, which is no "tif"
      {{"tif"}, {"u.tif"}},
      {{"k"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(c.extensions), c.expected) << ::testing::PrintToString(c.extensions);
}

// ".jpg" is left out but "..jpg" is kept, so a name whose only dot leads it has no extension;
// "photo." has an empty one and "jpg" none.
TEST_F(ImageListingTest, TakesTheExtensionAfterTheLastDot) {
  for (const char* name : {".jpg", "photo.tar.jpg", "jpg", "photo.", "photo.jpg.txt", "..jpg"})
    touch(name);
  EXPECT_EQ(names({"jpg"}), (Names{"..jpg", "photo.tar.jpg"}));
}

// Broken links and links to directories are dropped, and the entry's path is the link's own path
// in the folder, not its target's.
TEST_F(ImageListingTest, FollowsSymbolicLinksToRegularFilesOnly) {
  testing::TempFolder elsewhere;
  std::ofstream(elsewhere / "real.jpg") << "x";
  fs::create_directory(elsewhere.path() / "folder.jpg");
  fs::create_symlink(elsewhere / "real.jpg", folder_.path() / "link.jpg");
  fs::create_symlink(elsewhere / "missing.jpg", folder_.path() / "broken.jpg");
  fs::create_symlink(elsewhere / "folder.jpg", folder_.path() / "dir.jpg");
  auto listed = list_images(folder_.path().string(), {"jpg"});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].fileName, "link.jpg");
  EXPECT_EQ((*listed)[0].path, folder_ / "link.jpg");
}

// A trailing slash on the folder is not doubled when the name is joined.
TEST_F(ImageListingTest, JoinsTheFolderAsGivenWithOneSlash) {
  touch("a.jpg");
  for (const std::string& folder : {folder_.path().string(), folder_.path().string() + "/"}) {
    auto listed = list_images(folder, {"jpg"});
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[0].path, folder_.path().string() + "/a.jpg");
    // For a valid UTF-8 name the bytes to open equal the shown path.
    EXPECT_EQ((*listed)[0].os_path.text(), (*listed)[0].path);
  }
}

TEST_F(ImageListingTest, SortsByUnsignedBytesAndKeepsWalkOrderForEqualNames) {
  for (const char* name :
       {"a2.jpg", "a10.jpg", "A3.jpg", "B.jpg", "a.jpg", "\xC3\xA9.jpg", "a.png"})
    touch(name);
  // Upper-case letters sort before lower-case ones, '.' (0x2E) before '1' (0x31) puts "a.png"
  // before "a10.jpg", "a10" comes before "a2", and the 0xC3 lead byte of "é" sorts after all ASCII
  // because bytes compare unsigned.
  EXPECT_EQ(names({"jpg", "png"}),
            (Names{"A3.jpg", "B.jpg", "a.jpg", "a.png", "a10.jpg", "a2.jpg", "\xC3\xA9.jpg"}));

  // Two names that differ only in their invalid bytes give the same text; both are kept.
  touch("x\xFF.jpg");
  touch("x\xFE.jpg");
  auto listed = list_images(folder_.path().string(), {"jpg"});
  ASSERT_TRUE(listed);
  // Both invalid bytes become the same U+FFFD sequence, so a count of two shows that equal shown
  // names are not merged.
  const auto replaced = std::count_if(listed->begin(), listed->end(), [](const ImageEntry& e) {
    return e.fileName == "x\xEF\xBF\xBD.jpg";
  });
  EXPECT_EQ(replaced, 2);
}

TEST_F(ImageListingTest, ShowsInvalidUtf8AsReplacementCharactersButKeepsTheBytesToOpen) {
  touch("caf\xE9.jpg");
  auto listed = list_images(folder_.path().string(), {"jpg"});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  const ImageEntry& entry = (*listed)[0];
  // The shown name and path carry the replacement character, while `os_path` keeps the raw 0xE9
  // and still names a regular file.
  EXPECT_EQ(entry.fileName, "caf\xEF\xBF\xBD.jpg");
  EXPECT_EQ(entry.path, folder_.path().string() + "/caf\xEF\xBF\xBD.jpg");
  EXPECT_EQ(entry.os_path.text(), folder_.path().string() + "/caf\xE9.jpg");
  EXPECT_TRUE(fs::is_regular_file(entry.os_path.text()));
  // The JSON form holds only `path` and `fileName`; `os_path` is not written out.
  EXPECT_EQ(json::to_text(entry),
            R"({"path":")" + folder_.path().string() +
                "/caf\xEF\xBF\xBD.jpg\",\"fileName\":\"caf\xEF\xBF\xBD.jpg\"}");
  // An extension that is itself not valid UTF-8 is no extension.
  touch("photo.jp\xE9");
  // Requesting the replaced spelling of the bad extension does not list "photo.jp\xE9".
  EXPECT_EQ(names({"jpg", "jp\xEF\xBF\xBD"}), (Names{"caf\xEF\xBF\xBD.jpg"}));
}

TEST_F(ImageListingTest, AnythingButAFolderIsNotADirectory) {
  touch("file.jpg");
  // A file, a missing path, an empty string and a file with a trailing slash each give
  // `notADirectory` carrying the path exactly as given.
  for (const std::string& folder :
       {folder_ / "file.jpg", folder_ / "missing", std::string(), folder_ / "file.jpg/"}) {
    auto listed = list_images(folder, {"jpg"});
    ASSERT_FALSE(listed) << folder;
    EXPECT_EQ(listed.error().to_json_text(),
              AppError::with_path(ErrorCode::notADirectory, folder).to_json_text());
  }
  // A path with an embedded NUL cannot name a folder and is refused the same way.
  const std::string with_nul = folder_.path().string() + std::string("\0/x", 3);
  EXPECT_EQ(list_images(with_nul, {"jpg"}).error().code(), ErrorCode::notADirectory);
}

// Runs `list` in a child process without root's right to read any folder.
std::string error_as_unprivileged_user(const std::function<std::string()>& list) {
  // A non-root process already lacks the right to read any folder, so no child is needed.
  if (::geteuid() != 0) return list();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  // The child sends its text through the pipe and ends with `_exit`, so it never returns into the
  // rest of the test.
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The group is dropped first, because once the user is no longer root the process may not
    // change its group.
    const std::string text =
        ::setgid(65534) == 0 && ::setuid(65534) == 0 ? list() : "setuid failed";
    (void)!::write(pipe_ends[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  // The read loop ends only when every write end is closed, which needs the parent's copy closed
  // and the child gone.
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

// The parent folder is opened to others so the unprivileged user can reach "locked", whose cleared
// permissions make listing it fail with EACCES, reported with the OS text.
TEST_F(ImageListingTest, AFolderThatCannotBeListedIsDirectoryReadFailed) {
  const fs::path locked = folder_.path() / "locked";
  fs::create_directory(locked);
  fs::permissions(folder_.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(locked, fs::perms::none);
  const std::string error = error_as_unprivileged_user([&] {
    auto listed = list_images(locked.string(), {"jpg"});
    return listed ? std::string("listed") : listed.error().to_json_text();
  });
  EXPECT_EQ(error, AppError::with_path(ErrorCode::directoryReadFailed, locked.string(),
                                       "Permission denied (os error 13)")
                       .to_json_text());
}

TEST_F(ImageListingTest, TheCommandAnswersCompactJsonThroughTheDispatcher) {
  touch("b.jpg");
  touch("a.PNG");
  const std::string folder = folder_.path().string();
  auto outcome = testing::invoke("list_images",
                                 R"({"folder":")" + folder + R"(","extensions":["jpg","png"]})");
  // "a.PNG" comes before "b.jpg" by byte order and matches "png" once lower-cased; the answer is
  // compact JSON under "ok".
  ASSERT_TRUE(outcome.fulfilled) << outcome.raw_lines.back();
  EXPECT_EQ(outcome.raw_lines.back(), R"({"ok":[{"path":")" + folder +
                                          R"(/a.PNG","fileName":"a.PNG"},{"path":")" + folder +
                                          R"(/b.jpg","fileName":"b.jpg"}]})");

  // Leaving out "extensions" fails argument parsing before any listing.
  auto missing = testing::invoke("list_images", R"({"folder":")" + folder + R"("})");
  EXPECT_FALSE(missing.fulfilled);
  EXPECT_EQ(missing.answer,
            "invalid args `extensions` for command `list_images`: command list_images missing "
            "required key extensions");

  auto not_a_folder =
      testing::invoke("list_images", R"({"folder":")" + folder + R"(/b.jpg","extensions":[]})");
  EXPECT_FALSE(not_a_folder.fulfilled);
  EXPECT_EQ(not_a_folder.answer["code"], "notADirectory");
}

}  // namespace
}  // namespace varaza::listing
