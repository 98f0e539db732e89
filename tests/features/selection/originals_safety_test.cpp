// No name from the service and no link in a destination folder may reach an original:
// end to end through the command harness, the originals checked byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "selection/selection_calls.hpp"
#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The event channels whose payloads the tests read back through payloads().
const std::string kExportEvent = "watermark://selection-export-progress";
const std::string kDownloadEvent = "watermark://annotation-download-progress";
// Large enough that a truncation or a short comment written over it cannot go unseen.
const std::string kOriginal(200'000, 'o');

// Compared without printing 200,000 bytes on failure.
bool original_intact(const TempFolder& src) { return src.read("IMG_1.jpg") == kOriginal; }

// Sets the server, gallery and key on top of the case's own arguments, so each test passes only
// what differs.
InvokeOutcome run(const std::string& command, Json args) {
  args["serverUrl"] = "http://127.0.0.1:1";  // never reached: comments need no request
  args["galleryId"] = "g1";
  args["apiKey"] = "key";
  return invoke(command, args.dump());
}

// Annotations are always included and no name is skipped; the overwrite list names the
// destinations the run may replace.
InvokeOutcome export_selected(const TempFolder& src, const TempFolder& out, Json selections,
                              Json overwrite, Json extensions = Json::array()) {
  return run("export_selected", {{"sourceFolder", src.path()},
                                 {"outputFolder", out.path()},
                                 {"selections", selections},
                                 {"additionalExtensions", extensions},
                                 {"includeAnnotations", true},
                                 {"overwriteFileNames", overwrite},
                                 {"skipFileNames", Json::array()}});
}

// A download writes its annotation files into the source folder itself, so the originals sit
// beside every file it writes.
InvokeOutcome download(const TempFolder& src, Json selections, Json overwrite) {
  return run("download_annotations", {{"sourceFolder", src.path()},
                                      {"selections", selections},
                                      {"overwriteFileNames", overwrite},
                                      {"skipFileNames", Json::array()}});
}

// The progress record that opens a run, with the number of photos it will handle.
Json started(int total) { return {{"status", "started"}, {"total", total}}; }
Json finished(int succeeded, int failed, int skipped) {
  return {
      {"status", "finished"}, {"succeeded", succeeded}, {"failed", failed}, {"skipped", skipped}};
}

// The system would cut each of these at the NUL and open IMG_1.jpg itself.
const std::string kNulName = "IMG_1.jpg\0.x"s;
// The comment name the NUL name would plan; listing it as an overwrite gives the run leave to
// write it, so only the name check stops it.
const std::string kNulComment = "IMG_1.jpg\0.comment.txt"s;

// Neither the NUL-named photo nor the NUL audio extension may add any name to a precheck. The
// existing IMG_1.annotation-audio.m4a is therefore never listed.
TEST(NulInFileNameTest, PrechecksListNothing) {
  TempFolder src, out;
  src.write("IMG_1.jpg", kOriginal);
  src.write("IMG_1.xmp", "companion");
  src.write("IMG_1.annotation-audio.m4a", "old audio");
  out.write("IMG_1.jpg", "exported");
  out.write("IMG_1.xmp", "exported companion");
  const Json selections = {photo(kNulName, annotation("comment", false, nullptr, true)),
                           photo("IMG_1.jpg", annotation(nullptr, true, "m4a\0x"s))};

  auto exported = run("precheck_export_conflicts", {{"sourceFolder", src.path()},
                                                    {"outputFolder", out.path()},
                                                    {"selections", selections},
                                                    {"additionalExtensions", {"xmp"}},
                                                    {"includeAnnotations", true}});
  ASSERT_TRUE(exported.fulfilled) << exported.answer;
  EXPECT_EQ(exported.answer, Json({"IMG_1.jpg", "IMG_1.xmp"}));  // the second photo's only

  // The annotation precheck lists nothing, because the only annotation file that could clash has
  // the NUL extension.
  auto annotations = run("precheck_annotation_conflicts",
                         {{"sourceFolder", src.path()}, {"selections", selections}});
  ASSERT_TRUE(annotations.fulfilled) << annotations.answer;
  EXPECT_EQ(annotations.answer, Json::array());
}

// Even with both NUL names allowed as overwrites, the export reports unsafeFileName for the photo
// and writes nothing.
TEST(NulInFileNameTest, ExportRefusesTheNameAndWritesNothing) {
  TempFolder src, out;
  src.write("IMG_1.jpg", kOriginal);
  src.write("IMG_1.xmp", "companion");
  auto outcome = export_selected(src, out, {photo(kNulName, annotation("comment"))},
                                 {kNulName, kNulComment}, {"xmp"});
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  Json failed = {{"status", "fileFailed"},
                 {"fileName", kNulName},
                 {"index", 1},
                 {"total", 1},
                 {"error", {{"code", "unsafeFileName"}, {"fileName", kNulName}}}};
  EXPECT_EQ(payloads(outcome, kExportEvent),
            (std::vector<Json>{started(1), failed, finished(0, 1, 0)}));
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_TRUE(original_intact(src));
}

// The photo is dropped while planning: total 0 and no failure, unlike the export's fileFailed.
TEST(NulInFileNameTest, DownloadPlansNothingForTheName) {
  TempFolder src;
  src.write("IMG_1.jpg", kOriginal);
  auto outcome = download(src, {photo(kNulName, annotation("short"))}, {kNulComment});
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(payloads(outcome, kDownloadEvent), (std::vector<Json>{started(0), finished(0, 0, 0)}));
  EXPECT_TRUE(original_intact(src));
  // Only the original remains, so no comment file was made under any cut of the name.
  EXPECT_EQ(std::distance(fs::directory_iterator(src.path()), fs::directory_iterator()), 1);
}

enum class Link { symbolic, hard };

void make_link(Link kind, const std::string& target, const std::string& at) {
  if (kind == Link::symbolic) {
    fs::create_symlink(target, at);
  } else {
    ASSERT_EQ(::link(target.c_str(), at.c_str()), 0);
  }
}

const char* link_name(Link kind) { return kind == Link::symbolic ? "symbolic" : "hard"; }

// The record an export emits for `name`: a photo's or a sidecar's.
Json record_for(const InvokeOutcome& outcome, const std::string& name) {
  // Returns the first record whose fileName matches, or null when none does, so a missing record
  // fails the field checks below.
  for (const Json& record : payloads(outcome, kExportEvent)) {
    if (record.value("fileName", "") == name) return record;
  }
  return nullptr;
}

// Each destination in the output folder is a link to an original and is listed as an overwrite.
// The export must still refuse it with copyFailed and leave the original and the copy's sources as
// they were.
TEST(LinkIntoOriginalsTest, ExportFollowsLinksOnlyOutsideTheOriginals) {
  // Every kind of file an export writes: the photo, a companion, an annotation file.
  struct Case {
    std::string destination;
    std::string failed_status;
    bool names_source_path;  // a companion's failure names its source path
  };
  const Case cases[] = {
      {"IMG_3.jpg", "fileFailed", false},
      {"IMG_3.xmp", "sidecarFailed", true},
      {"IMG_3.comment.txt", "sidecarFailed", false},
  };
  for (const Case& c : cases) {
    for (Link kind : {Link::symbolic, Link::hard}) {
      SCOPED_TRACE(c.destination + " as a " + link_name(kind) + " link");
      TempFolder src, out;
      src.write("IMG_1.jpg", kOriginal);
      src.write("IMG_3.jpg", "new photo");
      src.write("IMG_3.xmp", "new companion");
      // The link sits in the output folder and points back into the originals folder.
      make_link(kind, src / "IMG_1.jpg", out / c.destination);
      auto outcome = export_selected(src, out, {photo("IMG_3.jpg", annotation("new comment"))},
                                     {c.destination}, {"xmp"});
      ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
      Json record = record_for(outcome, c.destination);
      EXPECT_EQ(record["status"], c.failed_status) << record;
      EXPECT_EQ(record["error"]["code"], "copyFailed") << record;
      // A companion's failure names its full source path; the photo's and the comment's name only
      // the destination.
      EXPECT_EQ(record["error"]["fileName"],
                c.names_source_path ? src / c.destination : c.destination)
          << record;
      EXPECT_TRUE(original_intact(src));
      EXPECT_EQ(src.read("IMG_3.jpg"), "new photo");
      EXPECT_EQ(src.read("IMG_3.xmp"), "new companion");
    }
  }

  // Links that lead outside the originals are handled by kind: a symbolic link is written through,
  // while a hard-linked name is replaced by a new file.
  TempFolder src, out, elsewhere;
  src.write("IMG_3.jpg", "new photo");
  elsewhere.write("photo", "old photo, longer");
  elsewhere.write("comment", "old comment, longer");
  fs::create_symlink(elsewhere / "photo", out / "IMG_3.jpg");
  ASSERT_EQ(::link((elsewhere / "comment").c_str(), (out / "IMG_3.comment.txt").c_str()), 0);
  auto outcome = export_selected(src, out, {photo("IMG_3.jpg", annotation("new comment"))},
                                 {"IMG_3.jpg", "IMG_3.comment.txt"});
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_EQ(record_for(outcome, "IMG_3.jpg")["status"], "fileDone");
  EXPECT_EQ(record_for(outcome, "IMG_3.comment.txt")["status"], "sidecarDone");
  // The symbolic link's target now holds the new photo, and the longer old content is gone, not
  // merely overwritten in part.
  EXPECT_EQ(elsewhere.read("photo"), "new photo");
  // The new copy replaces the one name; the file's other name keeps the earlier content.
  EXPECT_EQ(out.read("IMG_3.comment.txt"), "new comment");
  EXPECT_EQ(elsewhere.read("comment"), "old comment, longer");
}

// A link at an annotation's own name inside the originals folder, pointing at an original, must
// make that file fail with copyFailed.
TEST(LinkIntoOriginalsTest, DownloadFollowsLinksOnlyOutsideTheOriginals) {
  for (Link kind : {Link::symbolic, Link::hard}) {
    SCOPED_TRACE(link_name(kind));
    TempFolder src;
    src.write("IMG_1.jpg", kOriginal);
    make_link(kind, src / "IMG_1.jpg", src / "IMG_2.comment.txt");
    auto outcome = download(src, {photo("IMG_2.jpg", annotation("short"))}, {"IMG_2.comment.txt"});
    ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
    auto records = payloads(outcome, kDownloadEvent);
    // The start record, the one failure, and the finish record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1]["status"], "fileFailed");
    EXPECT_EQ(records[1]["error"]["code"], "copyFailed");
    EXPECT_EQ(records[2], finished(0, 1, 0));
    EXPECT_TRUE(original_intact(src));
  }

  // Its own annotation file may be overwritten, whatever else outside links to it: that
  // other name keeps the earlier content.
  TempFolder src, elsewhere;
  src.write("IMG_1.jpg", kOriginal);
  elsewhere.write("annotation", "old annotation, longer");
  // The hard link makes IMG_1.comment.txt a second name of a file outside the originals folder.
  ASSERT_EQ(::link((elsewhere / "annotation").c_str(), (src / "IMG_1.comment.txt").c_str()), 0);
  fs::create_symlink(elsewhere / "linked", src / "IMG_2.comment.txt");  // dangling: created
  auto outcome =
      download(src, {photo("IMG_1.jpg", annotation("new")), photo("IMG_2.jpg", annotation("two"))},
               {"IMG_1.comment.txt", "IMG_2.comment.txt"});
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  // Both annotation files succeed: the replaced hard-linked name and the one written through the
  // dangling link.
  EXPECT_EQ(payloads(outcome, kDownloadEvent).back(), finished(2, 0, 0));
  EXPECT_EQ(src.read("IMG_1.comment.txt"), "new");
  EXPECT_EQ(elsewhere.read("annotation"), "old annotation, longer");
  EXPECT_EQ(elsewhere.read("linked"), "two");
  EXPECT_TRUE(original_intact(src));
}

}  // namespace
}  // namespace varaza::testing
