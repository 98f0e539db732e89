// `download_annotations` end to end through the command harness, for photos whose
// annotations need no media request (comments only).
#include <gtest/gtest.h>

#include <filesystem>

#include "selection/selection_calls.hpp"
#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

namespace fs = std::filesystem;
const std::string kEvent = "watermark://annotation-download-progress";

// Turns each expected record into its dumped text, so a mismatch prints the whole expected and
// actual record text side by side.
std::vector<std::string> texts(std::initializer_list<Json> records) {
  std::vector<std::string> out;
  for (const Json& record : records) out.push_back(record.dump());
  return out;
}

TEST(DownloadAnnotationsTest, NothingToWriteStillStartsAndFinishes) {
  TempFolder src;
  // An empty selection, and a selection whose photos have no annotation or an empty one, both plan
  // zero files. The run still emits started and finished with all counts at zero, and the final
  // check shows nothing was written.
  for (Json selections :
       {Json::array(), Json{photo("IMG_1.jpg"), photo("IMG_2.jpg", annotation(""))}}) {
    auto outcome = DownloadCall{src.path(), selections}.run();
    ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
    EXPECT_EQ(outcome.answer, nullptr);
    EXPECT_EQ(payload_texts(outcome, kEvent),
              texts({{{"status", "started"}, {"total", 0}},
                     {{"status", "finished"}, {"succeeded", 0}, {"failed", 0}, {"skipped", 0}}}));
  }
  EXPECT_TRUE(fs::is_empty(src.path()));
}

TEST(DownloadAnnotationsTest, CommentsUnderEachPolicy) {
  TempFolder src;
  src.write("kept.comment.txt", "old kept");
  src.write("skipped.comment.txt", "old skipped");
  src.write("over.comment.txt", "a much longer old comment");
  // Seven photos plan only six files. sub/IMG_9.jpg gets no record and no sub folder. IMG_1.jpg
  // and IMG_1.png both map to IMG_1.comment.txt, so the second finds the file the first just wrote
  // and fails with destinationFileExists.
  Json selections = {photo("IMG_1.jpg", annotation("première ligne\r\nsans fin")),
                     photo("IMG_1.png", annotation("second")),
                     photo("kept.jpg", annotation("new kept")),
                     photo("sub/IMG_9.jpg", annotation("never planned")),
                     photo("skipped.jpg", annotation("new skipped")),
                     photo("fresh.jpg", annotation(" ")),
                     photo("over.jpg", annotation("new"))};
  // The third argument is the overwrite list and the fourth the skip list. over.comment.txt is on
  // both and is overwritten. fresh.comment.txt is on the skip list but absent, so it is written.
  // kept.comment.txt is on neither, so it fails. Totals: 3 done, 2 failed, 1 skipped.
  auto outcome = DownloadCall{src.path(),
                              selections,
                              {"over.comment.txt"},
                              {"skipped.comment.txt", "fresh.comment.txt", "over.comment.txt"}}
                     .run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  Json exists = file_record("fileFailed", "IMG_1.comment.txt", 2, 6);
  exists["error"] = {{"code", "destinationFileExists"}, {"fileName", "IMG_1.comment.txt"}};
  Json kept = file_record("fileFailed", "kept.comment.txt", 3, 6);
  kept["error"] = {{"code", "destinationFileExists"}, {"fileName", "kept.comment.txt"}};
  EXPECT_EQ(payload_texts(outcome, kEvent),
            texts({{{"status", "started"}, {"total", 6}},
                   file_record("fileDone", "IMG_1.comment.txt", 1, 6),
                   exists,
                   kept,
                   file_record("fileSkipped", "skipped.comment.txt", 4, 6),
                   file_record("fileDone", "fresh.comment.txt", 5, 6),
                   file_record("fileDone", "over.comment.txt", 6, 6),
                   {{"status", "finished"}, {"succeeded", 3}, {"failed", 2}, {"skipped", 1}}}));
  // The text is stored byte for byte, keeping the CRLF and the non-ASCII letters.
  EXPECT_EQ(src.read("IMG_1.comment.txt"), "première ligne\r\nsans fin");
  EXPECT_EQ(src.read("kept.comment.txt"), "old kept");
  EXPECT_EQ(src.read("skipped.comment.txt"), "old skipped");
  EXPECT_EQ(src.read("fresh.comment.txt"), " ");
  // The shorter new text replaces the longer old file whole, with no old bytes left after it.
  EXPECT_EQ(src.read("over.comment.txt"), "new");
  EXPECT_FALSE(fs::exists(src / "sub"));
}

TEST(DownloadAnnotationsTest, SourceMustBeAFolder) {
  TempFolder dir;
  dir.write("file", "x");
  // A regular file, a missing path and an empty string are each refused with notADirectory echoing
  // the path, before any progress record is emitted.
  for (std::string source : {dir / "file", dir / "none", std::string()}) {
    auto outcome = DownloadCall{source, {photo("IMG_1.jpg", annotation("hello"))}}.run();
    ASSERT_FALSE(outcome.fulfilled) << source;
    EXPECT_EQ(outcome.answer, Json({{"code", "notADirectory"}, {"path", source}}));
    EXPECT_TRUE(outcome.events.empty());
  }
  // Checked against the working folder, since an empty or failing source must not lead to a write
  // there.
  EXPECT_FALSE(fs::exists("IMG_1.comment.txt"));
}

}  // namespace
}  // namespace varaza::testing
