// `export_selected` end to end through the command harness, on real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "selection/selection_calls.hpp"
#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

namespace fs = std::filesystem;
// Drives the export command against real temporary folders. It compares the ordered progress
// records emitted on kEvent and the files left in the output folder. Each selected photo gets one
// indexed record that counts toward the final totals. Companion files sharing its stem get
// unindexed sidecar records, which the totals ignore. The skip and overwrite lists govern existing
// destinations. Folder and argument errors are answered before any record is emitted or anything
// is written.
const std::string kEvent = "watermark://selection-export-progress";

// Failure records carry the same index and total as other photo records, plus an error object.
Json failed_record(const std::string& name, int index, int total, Json error) {
  Json record = file_record("fileFailed", name, index, total);
  record["error"] = error;
  return record;
}
// Sidecar records name only the file, with no index or total.
Json sidecar_record(const std::string& status, const std::string& name) {
  return {{"status", status}, {"fileName", name}};
}
Json started(int total) { return {{"status", "started"}, {"total", total}}; }
Json finished(int succeeded, int failed, int skipped) {
  return {
      {"status", "finished"}, {"succeeded", succeeded}, {"failed", failed}, {"skipped", skipped}};
}

TEST(ExportSelectedTest, EmptySelectionStartsAndFinishes) {
  TempFolder src, out;
  // No request is made: the address could not even be reached.
  for (bool annotations : {false, true}) {
    ExportCall call{src.path(), out.path()};
    call.annotations = annotations;
    // Empty server settings show that neither annotation mode needs them when there is nothing to
    // export.
    call.server_url = "";
    call.api_key = "";
    auto outcome = call.run();
    ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
    EXPECT_EQ(outcome.answer, nullptr);
    // Zero totals are still reported in both annotation modes.
    EXPECT_EQ(payloads(outcome, kEvent), (std::vector<Json>{started(0), finished(0, 0, 0)}));
  }
}

TEST(ExportSelectedTest, MixedRunRecordsEveryFileAndCountsPhotos) {
  TempFolder src, out;
  // Source layout: done has an upper-case .XMP companion, missing.jpg has only a companion, and
  // taken, skipped and over already exist in the output.
  src.write("done.jpg", "done bytes");
  src.write("done.XMP", "done sidecar");
  src.write("missing.xmp", "companion of a missing photo");
  src.write("taken.jpg", "new taken");
  src.write("skipped.jpg", "new skipped");
  src.write("skipped.xmp", "new skipped sidecar");
  src.write("fresh.jpg", "fresh bytes");
  src.write("over.jpg", "short");
  src.write("trail.jpg", "trailing");
  out.write("taken.jpg", "old taken");
  out.write("skipped.jpg", "old skipped");
  out.write("skipped.xmp", "old skipped sidecar");
  out.write("over.jpg", "a much longer old content");

  ExportCall call{src.path(), out.path()};
  call.selections = {photo("done.jpg"),  photo("missing.jpg"), photo("../done.jpg"),
                     photo("taken.jpg"), photo("skipped.jpg"), photo("fresh.jpg"),
                     photo("over.jpg"),  photo("trail.jpg/")};
  // The extension matches regardless of case and the leading dot, so .XMP picks up both done.XMP
  // and missing.xmp. Each copy keeps its source spelling.
  call.extensions = {".XMP"};
  // over.jpg is on both lists and is overwritten. fresh.jpg is on the skip list but has no
  // destination yet, so it is copied. skipped.xmp is on the skip list itself and is reported as
  // sidecarSkipped.
  call.skip = {"skipped.jpg", "skipped.xmp", "fresh.jpg", "over.jpg"};
  call.overwrite = {"over.jpg"};
  auto outcome = call.run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(outcome.answer, nullptr);
  // Trace: eight photos give total 8. done, fresh, over and trail succeed (4); missing,
  // ../done.jpg and taken fail (3); skipped is skipped (1). The companion of the missing photo is
  // still copied, and sidecar records never change these counts.
  const std::vector<Json> expected = {
      started(8),
      file_record("fileDone", "done.jpg", 1, 8),
      sidecar_record("sidecarDone", "done.XMP"),
      failed_record("missing.jpg", 2, 8,
                    {{"code", "sourcePhotoMissing"}, {"fileName", "missing.jpg"}}),
      sidecar_record("sidecarDone", "missing.xmp"),
      failed_record("../done.jpg", 3, 8, {{"code", "unsafeFileName"}, {"fileName", "../done.jpg"}}),
      failed_record("taken.jpg", 4, 8,
                    {{"code", "destinationFileExists"}, {"fileName", "taken.jpg"}}),
      file_record("fileSkipped", "skipped.jpg", 5, 8),
      sidecar_record("sidecarSkipped", "skipped.xmp"),
      file_record("fileDone", "fresh.jpg", 6, 8),
      file_record("fileDone", "over.jpg", 7, 8),
      file_record("fileDone", "trail.jpg/", 8, 8),
      finished(4, 3, 1),
  };
  EXPECT_EQ(payloads(outcome, kEvent), expected);

  EXPECT_EQ(out.read("done.jpg"), "done bytes");
  EXPECT_EQ(out.read("done.XMP"), "done sidecar");
  EXPECT_EQ(out.read("missing.xmp"), "companion of a missing photo");
  EXPECT_EQ(out.read("taken.jpg"), "old taken");
  EXPECT_EQ(out.read("skipped.jpg"), "old skipped");
  EXPECT_EQ(out.read("skipped.xmp"), "old skipped sidecar");
  EXPECT_EQ(out.read("fresh.jpg"), "fresh bytes");
  // The short new copy fully replaces the longer old file.
  EXPECT_EQ(out.read("over.jpg"), "short");
  // The trailing slash in the selected name is dropped for the destination but kept in the record.
  EXPECT_EQ(out.read("trail.jpg"), "trailing");
  // A missing photo leaves no file of its own even though its companion was copied.
  EXPECT_FALSE(fs::exists(out / "missing.jpg"));
}

TEST(ExportSelectedTest, CompanionFailuresNameTheSourcePath) {
  TempFolder src, out;
  src.write("IMG_1.jpg", "photo");
  src.write("IMG_1.xmp", "sidecar");
  src.write("IMG_1.cr2", "raw");
  fs::create_directory(out / "IMG_1.xmp");  // in the way of an overwrite
  out.write("IMG_1.cr2", "old raw");
  ExportCall call{src.path(), out.path()};
  call.selections = {photo("IMG_1.jpg")};
  // Two companion extensions are given without a dot, and each is handled separately from the
  // other and from the photo.
  call.extensions = {"xmp", "cr2"};
  call.overwrite = {"IMG_1.xmp"};
  auto outcome = call.run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  // A copy error names the full source path and carries the system's message.
  // destinationFileExists names only the bare file name. Neither sidecar failure lowers the
  // photo's success count.
  const std::vector<Json> expected = {
      started(1),
      file_record("fileDone", "IMG_1.jpg", 1, 1),
      {{"status", "sidecarFailed"},
       {"fileName", "IMG_1.xmp"},
       {"error",
        {{"code", "copyFailed"},
         {"fileName", src / "IMG_1.xmp"},
         {"detail", "Is a directory (os error 21)"}}}},
      {{"status", "sidecarFailed"},
       {"fileName", "IMG_1.cr2"},
       {"error", {{"code", "destinationFileExists"}, {"fileName", "IMG_1.cr2"}}}},
      finished(1, 0, 0),
  };
  EXPECT_EQ(payloads(outcome, kEvent), expected);
  EXPECT_EQ(out.read("IMG_1.cr2"), "old raw");
}

TEST(ExportSelectedTest, TheSameNameTwiceMeetsItsOwnCopy) {
  TempFolder src, out;
  src.write("IMG_1.jpg", "photo");
  ExportCall call{src.path(), out.path()};
  // Selections are not merged. The second IMG_1.jpg finds the file the first wrote and fails,
  // giving 1 succeeded and 1 failed.
  call.selections = {photo("IMG_1.jpg"), photo("IMG_1.jpg")};
  auto outcome = call.run();
  const std::vector<Json> expected = {
      started(2), file_record("fileDone", "IMG_1.jpg", 1, 2),
      failed_record("IMG_1.jpg", 2, 2,
                    {{"code", "destinationFileExists"}, {"fileName", "IMG_1.jpg"}}),
      finished(1, 1, 0)};
  EXPECT_EQ(payloads(outcome, kEvent), expected);
}

struct FolderCase {
  const char* label;
  std::string source;
  std::string output;
  Json error;  // as answered: members sorted by key
};

TEST(ExportSelectedTest, FolderChecksComeBeforeAnyRecord) {
  TempFolder dir;
  dir.write("src/IMG_1.jpg", "photo");
  dir.write("file", "x");
  fs::create_symlink(dir / "src", dir / "link-to-src");
  const std::string src = dir / "src";
  // Every case fails before a single record. The source may be a file or missing, or the output
  // may be impossible to create as a folder. The output may also resolve to the source, either
  // through a symlink or through ./ and a trailing slash.
  const FolderCase cases[] = {
      {"source is a file",
       dir / "file",
       dir / "out",
       {{"code", "notADirectory"}, {"path", dir / "file"}}},
      {"source is missing",
       dir / "none",
       dir / "out",
       {{"code", "notADirectory"}, {"path", dir / "none"}}},
      {"output is a file",
       src,
       dir / "file",
       {{"code", "outputDirUnavailable"},
        {"detail", "File exists (os error 17)"},
        {"path", dir / "file"}}},
      {"output under a file",
       src,
       dir / "file/sub",
       {{"code", "outputDirUnavailable"},
        {"detail", "Not a directory (os error 20)"},
        {"path", dir / "file/sub"}}},
      {"output is empty",
       src,
       "",
       {{"code", "outputDirUnavailable"},
        {"detail", "No such file or directory (os error 2)"},
        {"path", ""}}},
      {"output is a link to the source",
       src,
       dir / "link-to-src",
       {{"code", "exportOutputSameAsSource"}}},
      {"output is the source spelled otherwise",
       src,
       dir / "src/./",
       {{"code", "exportOutputSameAsSource"}}},
  };
  for (const auto& c : cases) {
    ExportCall call{c.source, c.output};
    call.selections = {photo("IMG_1.jpg")};
    auto outcome = call.run();
    ASSERT_FALSE(outcome.fulfilled) << c.label;
    EXPECT_EQ(outcome.answer, c.error) << c.label;
    EXPECT_TRUE(outcome.events.empty()) << c.label;
  }
  // The source photo is untouched in every case.
  EXPECT_EQ(dir.read("src/IMG_1.jpg"), "photo");
  EXPECT_FALSE(fs::exists("IMG_1.jpg"));  // nothing landed in the working folder
}

TEST(ExportSelectedTest, CreatesTheExportFolderWithItsParents) {
  TempFolder src, base;
  src.write("IMG_1.jpg", "photo");
  // With umask 027, new folders come out as 0777 & ~027 = 0750 and copied files as 0666 & ~027 =
  // 0640, which is what the permission checks below expect.
  mode_t previous = ::umask(027);
  // Both a and a/b are created along the way, not only the final folder c.
  ExportCall call{src.path(), base / "a/b/c"};
  call.selections = {photo("IMG_1.jpg")};
  // The umask is restored right after the run, before any assertion could return early and leave
  // it changed for later tests.
  auto outcome = call.run();
  ::umask(previous);
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(base.read("a/b/c/IMG_1.jpg"), "photo");
  EXPECT_EQ(fs::status(base / "a/b").permissions(), fs::perms(0750));
  EXPECT_EQ(fs::status(base / "a/b/c/IMG_1.jpg").permissions(), fs::perms(0640));
}

// Overwriting a link to the original must never empty the original.
TEST(ExportSelectedTest, OverwriteOntoALinkToTheSourceKeepsTheOriginal) {
  TempFolder src, out;
  src.write("IMG_1.jpg", "original");
  src.write("IMG_1.xmp", "original sidecar");
  // The photo's destination is a symlink and the companion's a hard link, both reaching the source
  // files, so writing through either would change the original.
  fs::create_symlink(src / "IMG_1.jpg", out / "IMG_1.jpg");
  fs::create_hard_link(src / "IMG_1.xmp", out / "IMG_1.xmp");
  ExportCall call{src.path(), out.path()};
  call.selections = {photo("IMG_1.jpg")};
  call.extensions = {"xmp"};
  call.overwrite = {"IMG_1.jpg", "IMG_1.xmp"};
  auto outcome = call.run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  auto records = payloads(outcome, kEvent);
  // Four records: started, the failed photo, the failed companion, finished.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1]["status"], "fileFailed");
  EXPECT_EQ(records[1]["error"]["code"], "copyFailed");
  EXPECT_EQ(records[2]["status"], "sidecarFailed");
  EXPECT_EQ(records[2]["error"]["code"], "copyFailed");
  EXPECT_EQ(src.read("IMG_1.jpg"), "original");
  EXPECT_EQ(src.read("IMG_1.xmp"), "original sidecar");
}

// A FIFO with no reader would block an ordinary open for ever.
TEST(ExportSelectedTest, OverwriteOntoAFifoFailsWithoutHanging) {
  TempFolder src, out;
  src.write("IMG_1.jpg", "photo");
  // A named pipe stands in place of the destination, and no process ever opens it for reading.
  ASSERT_EQ(::mkfifo((out / "IMG_1.jpg").c_str(), 0644), 0);
  ExportCall call{src.path(), out.path()};
  call.selections = {photo("IMG_1.jpg")};
  call.overwrite = {"IMG_1.jpg"};
  auto outcome = call.run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  auto records = payloads(outcome, kEvent);
  // Three records: started, the failed photo and finished. The run completes and reports the
  // failure instead of blocking.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1]["error"]["code"], "copyFailed");
  EXPECT_EQ(records[2], finished(0, 1, 0));
}

// What a run killed part-way leaves: a hidden temporary file in the export folder, or in
// the source folder after a download. No listing or pre-check shows it, and the next run
// into that folder removes it.
TEST(ExportSelectedTest, AKilledRunsTemporaryFileIsNoPhotoNoConflictAndGoes) {
  // A name in the pattern of the run's temporary files, planted in both folders.
  const std::string leftover = ".varaza-partial-0123456789abcdef";
  TempFolder src, out;
  src.write("IMG_1.jpg", "photo");
  src.write("IMG_1.xmp", "companion");
  src.write(leftover, "half a download");
  out.write(leftover, "half an export");
  const Json selections = {photo("IMG_1.jpg", annotation("nice"))};

  // The image listing leaves out the hidden leftover and returns only IMG_1.jpg.
  Json listing = {{"folder", src.path()},
                  {"extensions", {"jpg", "jpeg", "png", "webp", "tif", "tiff"}}};
  auto listed = invoke("list_images", listing.dump());
  ASSERT_EQ(listed.answer.size(), 1u) << listed.answer;
  EXPECT_EQ(listed.answer[0]["fileName"], "IMG_1.jpg");
  // A conflict pre-check with companions and annotations included reports nothing, so the leftover
  // counts as no conflict.
  Json precheck = {{"sourceFolder", src.path()},
                   {"outputFolder", out.path()},
                   {"selections", selections},
                   {"additionalExtensions", {"xmp", ""}},
                   {"includeAnnotations", true}};
  EXPECT_EQ(invoke("precheck_export_conflicts", precheck.dump()).answer, Json::array());

  ExportCall call{src.path(), out.path()};
  call.selections = selections;
  call.extensions = {"xmp"};
  call.annotations = true;
  auto exported = call.run();
  ASSERT_TRUE(exported.fulfilled) << exported.answer;
  EXPECT_EQ(payloads(exported, kEvent).back(), finished(1, 0, 0));
  // The export run removes the leftover from its output folder before writing.
  EXPECT_FALSE(fs::exists(out / leftover));
  EXPECT_EQ(out.read("IMG_1.jpg"), "photo");
  EXPECT_EQ(src.read(leftover), "half a download");  // only the export folder is cleaned

  // Port 1 on loopback serves nothing, yet the download succeeds because a comment-only annotation
  // needs no request.
  Json download = {{"serverUrl", "http://127.0.0.1:1"},
                   {"galleryId", "g1"},
                   {"apiKey", "key"},
                   {"sourceFolder", src.path()},
                   {"selections", selections},
                   {"overwriteFileNames", Json::array()},
                   {"skipFileNames", Json::array()}};
  ASSERT_TRUE(invoke("download_annotations", download.dump()).fulfilled);
  // The download run cleans its own target, the source folder.
  EXPECT_FALSE(fs::exists(src / leftover));
  EXPECT_EQ(src.read("IMG_1.comment.txt"), "nice");
}

TEST(ExportSelectedTest, BadArgumentsWriteNothing) {
  TempFolder src, out;
  src.write("IMG_1.jpg", "photo");
  // Every field except skipFileNames is present, and the output folder does not exist yet.
  Json args = {{"serverUrl", "x"},
               {"galleryId", "g"},
               {"apiKey", "k"},
               {"sourceFolder", src.path()},
               {"outputFolder", out / "new"},
               {"selections", {photo("IMG_1.jpg")}},
               {"additionalExtensions", Json::array()},
               {"includeAnnotations", false},
               {"overwriteFileNames", Json::array()}};
  auto outcome = invoke("export_selected", args.dump());
  ASSERT_FALSE(outcome.fulfilled);
  ASSERT_TRUE(outcome.answer.is_string());
  // The answer is a plain string naming the missing field, not an error object.
  EXPECT_NE(outcome.answer.get<std::string>().find("skipFileNames"), std::string::npos);
  EXPECT_TRUE(outcome.events.empty());
  // Arguments are checked before the output folder would be created.
  EXPECT_FALSE(fs::exists(out / "new"));
}

}  // namespace
}  // namespace varaza::testing
