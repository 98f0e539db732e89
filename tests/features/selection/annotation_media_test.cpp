// The annotation media fetch, seen through `download_annotations` and `export_selected`
// against the fake service, with real folders.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "selection/selection_calls.hpp"
#include "support/coded_fixtures.hpp"
#include "support/fake_service.hpp"
#include "support/temp_folder.hpp"

namespace varaza::testing {
namespace {

namespace fs = std::filesystem;
// Event name that `payloads` filters on to get the download progress records; `kExportEvent` does
// the same for the export tests.
const std::string kDownloadEvent = "watermark://annotation-download-progress";
const std::string kExportEvent = "watermark://selection-export-progress";

// Builds the raw request path that the fake service matches, with the gallery fixed as g1; the
// ordering test writes its percent-encoded paths by hand instead.
std::string media_path(const std::string& photo_id, const std::string& kind) {
  return "/galleries/g1/photos/" + photo_id + "/annotation/" + kind;
}

// A 200 answer with an octet-stream body; the optional delay holds the answer back, so later tests
// can make answers arrive out of input order.
ScriptedAnswer bytes_answer(std::string body, std::chrono::milliseconds delay = {}) {
  return {200, {{"Content-Type", "application/octet-stream"}}, std::move(body), delay};
}

// Runs a download against the fake service, leaving every other DownloadCall field at its default.
InvokeOutcome download(const FakeService& service, const std::string& source, Json selections) {
  return DownloadCall{.source = source, .selections = selections, .server_url = service.url()}
      .run();
}

// Sorted so the checks don't depend on the order in which concurrent fetches reach the service.
std::vector<std::string> request_paths(const FakeService& service) {
  std::vector<std::string> paths;
  for (const auto& request : service.requests()) paths.push_back(request.raw_path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Photo 1 fails and photos 2 and 3 each plan one comment file, so total is 3. The failed photo
// counts once in that total, and its failure record comes first.
TEST(AnnotationMediaTest, FetchFailuresTakeTheFirstIndices) {
  TempFolder src;
  FakeService service;
  // Only photo 1's audio is scripted; the check below expects its drawing never to be requested
  // once the audio has failed.
  service.on("GET", media_path("p1", "audio"), ScriptedAnswer{404, {}, ""});
  Json selections = {photo("IMG_1.jpg", annotation("lost", true, "m4a", true), "p1"),
                     photo("IMG_2.jpg", annotation("two"), "p2"),
                     photo("IMG_3.jpg", annotation("three"), "p3")};
  auto outcome = download(service, src.path(), selections);
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  Json failed = file_record("fileFailed", "IMG_1.jpg", 1, 3);
  // The detail is the status line, a colon and the answer body; the body is empty here, so the
  // text ends in ": ".
  failed["error"] = {{"code", "annotationsFetchFailed"}, {"detail", "HTTP 404 Not Found: "}};
  EXPECT_EQ(payloads(outcome, kDownloadEvent),
            (std::vector<Json>{
                {{"status", "started"}, {"total", 3}},
                failed,
                file_record("fileDone", "IMG_2.comment.txt", 2, 3),
                file_record("fileDone", "IMG_3.comment.txt", 3, 3),
                {{"status", "finished"}, {"succeeded", 2}, {"failed", 1}, {"skipped", 0}}}));
  // No drawing request after the failed audio; the comment of that photo is not written.
  EXPECT_EQ(request_paths(service), std::vector<std::string>{media_path("p1", "audio")});
  // The comment "lost" needs no fetch, yet it is still not written because its photo's fetch
  // failed.
  EXPECT_FALSE(fs::exists(src / "IMG_1.comment.txt"));
  EXPECT_EQ(src.read("IMG_2.comment.txt"), "two");
}

TEST(AnnotationMediaTest, WhatIsRequestedAndWhatIsWritten) {
  TempFolder src;
  FakeService service;
  // The bytes contain NUL, so the length is passed explicitly; without it the string would stop at
  // the first NUL and the byte-for-byte file checks would compare a shorter buffer.
  const std::string audio("ID3\0\x01\xff audio", 12);
  const std::string drawing("\x89PNG\r\n\x1a\n\0drawing", 17);
  service.on("GET", media_path("a", "audio"), bytes_answer(audio));
  service.on("GET", media_path("a", "drawing"), bytes_answer(drawing));
  // An empty 200 body is expected to become an empty file, not a failure.
  service.on("GET", media_path("b", "drawing"), bytes_answer(""));
  service.on("GET", media_path("c", "audio"), bytes_answer("upper"));
  // D's audio is answered and requested, but its extension holds a path separator, so the
  // expectations below have no audio record or file for D.
  service.on("GET", media_path("d", "audio"), bytes_answer("slashed"));
  service.on("GET", media_path("d", "drawing"), bytes_answer("d drawing"));
  service.on("GET", media_path("e", "audio"), bytes_answer("fine"));
  // E's audio succeeds but its drawing gets a 500, so the whole photo fails and the audio file is
  // not written either.
  service.on("GET", media_path("e", "drawing"), ScriptedAnswer{500, {}, "broken"});
  // A 401 is expected to give the code "unauthorized" with no detail, unlike the
  // annotationsFetchFailed of other statuses.
  service.on("GET", media_path("f", "audio"), ScriptedAnswer{401, {}, ""});
  Json selections = {
      photo("A.jpg", annotation("comment", true, "m4a", true), "a"),
      photo("B.jpg", annotation(nullptr, true, nullptr, true), "b"),  // no extension: no audio
      photo("C.jpg", annotation(nullptr, true, " MP3", false), "c"),
      photo("D.jpg", annotation("d", true, "m4a/../x", true), "d"),    // audio never written
      photo("E.jpg", annotation("e", true, "ogg", true), "e"),         // drawing fails
      photo("F.jpg", annotation(nullptr, true, "ogg", false), "f"),    // unauthorized
      photo("G.jpg", annotation(nullptr, false, "ogg", false), "g"),   // nothing requested
      photo("sub/H.jpg", annotation("h", false, nullptr, true), "h"),  // fetched, never planned
  };
  service.on("GET", media_path("h", "drawing"), bytes_answer("h drawing"));
  auto outcome = download(service, src.path(), selections);
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  std::vector<std::string> statuses;
  for (const Json& record : payloads(outcome, kDownloadEvent)) {
    statuses.push_back(record["status"].get<std::string>() + " " + record.value("fileName", ""));
  }
  // Failures come first in input order (E, then F), then the done records in input order, each
  // photo's comment, audio and drawing in that order.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{
                "started ", "fileFailed E.jpg", "fileFailed F.jpg", "fileDone A.comment.txt",
                "fileDone A.annotation-audio.m4a", "fileDone A.annotation-drawing.png",
                "fileDone B.annotation-drawing.png", "fileDone C.annotation-audio. MP3",
                "fileDone D.comment.txt", "fileDone D.annotation-drawing.png", "finished "}));
  auto records = payloads(outcome, kDownloadEvent);
  // Nine is 3 for A, 1 for B, 1 for C, 2 for D, plus one each for the failed photos E and F; G and
  // H add nothing.
  EXPECT_EQ(records[0]["total"], 9);
  EXPECT_EQ(records[1]["error"]["code"], "annotationsFetchFailed");
  EXPECT_EQ(records[1]["error"]["detail"], "HTTP 500 Internal Server Error: broken");
  EXPECT_EQ(records[2]["error"], Json({{"code", "unauthorized"}}));

  EXPECT_EQ(src.read("A.comment.txt"), "comment");
  EXPECT_EQ(src.read("A.annotation-audio.m4a"), audio);
  EXPECT_EQ(src.read("A.annotation-drawing.png"), drawing);
  EXPECT_EQ(src.read("B.annotation-drawing.png"), "");
  EXPECT_EQ(src.read("C.annotation-audio. MP3"), "upper");
  EXPECT_FALSE(fs::exists(src / "E.annotation-audio.ogg"));
  EXPECT_EQ(request_paths(service),
            (std::vector<std::string>{media_path("a", "audio"), media_path("a", "drawing"),
                                      media_path("b", "drawing"), media_path("c", "audio"),
                                      media_path("d", "audio"), media_path("d", "drawing"),
                                      media_path("e", "audio"), media_path("e", "drawing"),
                                      media_path("f", "audio"), media_path("h", "drawing")}));
  // Every request, failed ones included, carries the API key as a Bearer header.
  for (const auto& request : service.requests())
    EXPECT_EQ(request.header("Authorization"), "Bearer key");
}

// The delays are 300 ms, 150 ms and none, so the answers arrive in reverse order, yet the records
// must follow the input order.
TEST(AnnotationMediaTest, ResultsKeepTheInputOrderWhateverArrivesFirst) {
  TempFolder src;
  FakeService service;
  using std::chrono::milliseconds;
  // The gallery id "g 1" and the photo id "p/1" are expected to be percent-encoded as single path
  // segments, so the slash does not split the path.
  service.on("GET", "/galleries/g%201/photos/p%2F1/annotation/drawing",
             bytes_answer("one", milliseconds(300)));
  service.on("GET", "/galleries/g%201/photos/p2/annotation/drawing",
             bytes_answer("two", milliseconds(150)));
  service.on("GET", "/galleries/g%201/photos/p3/annotation/drawing", bytes_answer("three"));
  Json selections = {photo("one.jpg", annotation(nullptr, false, nullptr, true), "p/1"),
                     photo("two.jpg", annotation(nullptr, false, nullptr, true), "p2"),
                     photo("three.jpg", annotation(nullptr, false, nullptr, true), "p3"),
                     photo("three.jpg", annotation(nullptr, false, nullptr, true), "p3")};
  // The trailing slashes on serverUrl must not reach the request paths, or none of the scripted
  // paths would match.
  Json args = {{"serverUrl", service.url() + "///"},
               {"galleryId", "g 1"},
               {"apiKey", "key"},
               {"sourceFolder", src.path()},
               {"selections", selections},
               {"overwriteFileNames", {"three.annotation-drawing.png"}},
               {"skipFileNames", Json::array()}};
  // Invokes the command with raw JSON arguments, so the gallery id, server URL and overwrite list
  // can be given as they would arrive.
  auto outcome = invoke("download_annotations", args.dump());
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  std::vector<std::string> names;
  for (const Json& record : payloads(outcome, kDownloadEvent))
    names.push_back(record.value("fileName", ""));
  EXPECT_EQ(names, (std::vector<std::string>{
                       "", "one.annotation-drawing.png", "two.annotation-drawing.png",
                       "three.annotation-drawing.png", "three.annotation-drawing.png", ""}));
  EXPECT_EQ(src.read("one.annotation-drawing.png"), "one");
  // Four selections give four requests; identical photos are not deduplicated.
  EXPECT_EQ(service.requests().size(), 4u);  // the repeated photo is fetched twice
}

// The source folder does not exist. The one request still happens, then the call is rejected with
// notADirectory before any progress event, even "started".
TEST(AnnotationMediaTest, DownloadFetchesBeforeLookingAtTheFolder) {
  TempFolder dir;
  FakeService service;
  service.on("GET", media_path("p1", "drawing"), bytes_answer("x"));
  auto outcome = download(service, dir / "missing",
                          {photo("a.jpg", annotation(nullptr, false, nullptr, true), "p1")});
  ASSERT_FALSE(outcome.fulfilled);
  EXPECT_EQ(outcome.answer, Json({{"code", "notADirectory"}, {"path", dir / "missing"}}));
  EXPECT_TRUE(outcome.events.empty());
  EXPECT_EQ(service.requests().size(), 1u);
}

// Lowers the open-file limit that the harness inherits, for one scope.
class FileLimit {
 public:
  // Saves the current limits and lowers only the soft one. The hard limit stays where it was, so
  // raising the soft limit back in the destructor stays allowed.
  explicit FileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  // Restores both saved limits when the scope ends.
  ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  // Zero-initialised, then filled by getrlimit in the constructor.
  rlimit saved_{};
};

// Hundreds of photos at once would need hundreds of sockets; a bounded number in flight
// fits well under a small open-file limit.
TEST(AnnotationMediaTest, ManyPhotosFitUnderASmallFileLimit) {
  TempFolder src;
  FakeService service;
  // 150 photos with audio and drawing each make 300 requests. The 40 ms audio delay keeps many in
  // flight at once, against a soft limit of 100 open files.
  constexpr int kPhotos = 150;
  Json selections = Json::array();
  for (int i = 0; i < kPhotos; ++i) {
    std::string id = "p" + std::to_string(i);
    service.on("GET", media_path(id, "audio"),
               bytes_answer("audio " + id, std::chrono::milliseconds(40)));
    service.on("GET", media_path(id, "drawing"), bytes_answer("drawing " + id));
    selections.push_back(
        photo("IMG_" + std::to_string(i) + ".jpg", annotation(nullptr, true, "m4a", true), id));
  }
  InvokeOutcome outcome;
  {
    // The lower limit covers only the run; it is restored before the checks read the written
    // files.
    FileLimit limit(100);
    outcome = download(service, src.path(), selections);
  }
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  auto records = payloads(outcome, kDownloadEvent);
  ASSERT_FALSE(records.empty());
  // 2 * kPhotos = 300: each photo's audio and drawing are counted as separate successes.
  EXPECT_EQ(
      records.back(),
      Json({{"status", "finished"}, {"succeeded", 2 * kPhotos}, {"failed", 0}, {"skipped", 0}}));
  EXPECT_EQ(src.read("IMG_149.annotation-drawing.png"), "drawing p149");
}

TEST(AnnotationMediaTest, ExportWritesAnnotationsAfterCompanionsAndReportsFetchFailuresLast) {
  TempFolder src, out;
  FakeService service;
  // IMG_1 has an xmp companion that the export copies because of `.extensions = {"xmp"}`; IMG_2
  // has none.
  src.write("IMG_1.jpg", "photo one");
  src.write("IMG_1.xmp", "sidecar one");
  src.write("IMG_2.jpg", "photo two");
  service.on("GET", media_path("p1", "drawing"), bytes_answer("drawing one"));
  // Only p2's audio is scripted, with a 503, so IMG_2's annotation fails while its photo is still
  // copied.
  service.on("GET", media_path("p2", "audio"), ScriptedAnswer{503, {}, "later"});
  auto outcome =
      ExportCall{.source = src.path(),
                 .output = out.path(),
                 .selections = {photo("IMG_1.jpg", annotation("one", false, nullptr, true), "p1"),
                                photo("IMG_2.jpg", annotation("two", true, "m4a", false), "p2")},
                 .extensions = {"xmp"},
                 .annotations = true,
                 .server_url = service.url()}
          .run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  // IMG_1's xmp companion comes before its comment and drawing. IMG_2's fetch failure is reported
  // as sidecarFailed under the photo's name, after its fileDone, and the final counts treat it as
  // neither failed nor skipped.
  EXPECT_EQ(
      payload_texts(outcome, kExportEvent),
      (std::vector<std::string>{
          R"({"status":"started","total":2})",
          R"({"status":"fileDone","fileName":"IMG_1.jpg","index":1,"total":2})",
          R"({"status":"sidecarDone","fileName":"IMG_1.xmp"})",
          R"({"status":"sidecarDone","fileName":"IMG_1.comment.txt"})",
          R"({"status":"sidecarDone","fileName":"IMG_1.annotation-drawing.png"})",
          R"({"status":"fileDone","fileName":"IMG_2.jpg","index":2,"total":2})",
          R"({"status":"sidecarFailed","fileName":"IMG_2.jpg","error":{"code":"annotationsFetchFailed","detail":"HTTP 503 Service Unavailable: later"}})",
          R"({"status":"finished","succeeded":2,"failed":0,"skipped":0})"}));
  EXPECT_EQ(out.read("IMG_1.comment.txt"), "one");
  EXPECT_EQ(out.read("IMG_1.annotation-drawing.png"), "drawing one");
  EXPECT_EQ(out.read("IMG_2.jpg"), "photo two");
  // IMG_2's comment "two" needs no fetch, but it is not written because the photo's fetch failed.
  EXPECT_FALSE(fs::exists(out / "IMG_2.comment.txt"));
}

// Two photos of one name each keep their own annotation: the first photo's files are
// its own, and the second meets them as existing files.
TEST(AnnotationMediaTest, ExportPairsAnnotationsWithPhotosByPosition) {
  TempFolder src, out;
  FakeService service;
  src.write("IMG_1.jpg", "photo");
  service.on("GET", media_path("first", "drawing"), bytes_answer("first drawing"));
  service.on("GET", media_path("second", "drawing"), bytes_answer("second drawing"));
  // The third photo's audio answers 404; its drawing is not requested (fourth argument false).
  service.on("GET", media_path("third", "audio"), ScriptedAnswer{404, {}, ""});
  auto outcome =
      ExportCall{
          .source = src.path(),
          .output = out.path(),
          .selections = {photo("IMG_1.jpg", annotation("first", false, nullptr, true), "first"),
                         photo("IMG_1.jpg", annotation("second", false, nullptr, true), "second"),
                         photo("IMG_1.jpg", annotation("third", true, "m4a", false), "third")},
          .annotations = true,
          .server_url = service.url()}
          .run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  // The first photo writes the image, comment and drawing. The second meets all three as existing
  // files and fails each with destinationFileExists. The third fails on the image, then reports
  // its fetch failure last, giving 1 succeeded and 2 failed.
  EXPECT_EQ(
      payload_texts(outcome, kExportEvent),
      (std::vector<std::string>{
          R"({"status":"started","total":3})",
          R"({"status":"fileDone","fileName":"IMG_1.jpg","index":1,"total":3})",
          R"({"status":"sidecarDone","fileName":"IMG_1.comment.txt"})",
          R"({"status":"sidecarDone","fileName":"IMG_1.annotation-drawing.png"})",
          R"({"status":"fileFailed","fileName":"IMG_1.jpg","index":2,"total":3,"error":{"code":"destinationFileExists","fileName":"IMG_1.jpg"}})",
          R"({"status":"sidecarFailed","fileName":"IMG_1.comment.txt","error":{"code":"destinationFileExists","fileName":"IMG_1.comment.txt"}})",
          R"({"status":"sidecarFailed","fileName":"IMG_1.annotation-drawing.png","error":{"code":"destinationFileExists","fileName":"IMG_1.annotation-drawing.png"}})",
          R"({"status":"fileFailed","fileName":"IMG_1.jpg","index":3,"total":3,"error":{"code":"destinationFileExists","fileName":"IMG_1.jpg"}})",
          R"({"status":"sidecarFailed","fileName":"IMG_1.jpg","error":{"code":"annotationsFetchFailed","detail":"HTTP 404 Not Found: "}})",
          R"({"status":"finished","succeeded":1,"failed":2,"skipped":0})"}));
  // The files hold the first photo's comment and drawing, not the second's, showing that
  // annotations pair with photos by position.
  EXPECT_EQ(out.read("IMG_1.comment.txt"), "first");
  EXPECT_EQ(out.read("IMG_1.annotation-drawing.png"), "first drawing");
}

// A 200 carrying only a Content-Encoding header, with the body already coded by the caller.
ScriptedAnswer coded_media(const std::string& coding, std::string body) {
  return {200, {{"Content-Encoding", coding}}, std::move(body)};
}

// Integer halving; for an odd size the extra byte is dropped.
std::string first_half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// The detail expected when a coded body ends before its coded stream's end.
std::string cut_short(const std::string& coding) {
  return "error reading response body: its content coding \"" + coding +
         "\" is cut short: the coded answer ended early, before its coded stream's end";
}

// Only a media answer known to be the whole media becomes a file: a part of it, or one whose
// end cannot be told from a cut, fails that photo and leaves the file named for overwrite as it
// was; a coded one is written decoded to its coded stream's end, and an empty one is an empty
// file. The same through the download and the export.
TEST(AnnotationMediaTest, OnlyTheWholeMediaBecomesAFile) {
  const std::string media = shuffled_bytes(100'000);
  // The last 8 bytes are dropped, which is the size of the gzip trailer (CRC32 and input size), so
  // the deflate data stays whole but the gzip stream is unfinished.
  std::string trailerless = encode("gzip", media);
  trailerless.resize(trailerless.size() - 8);
  // 1030 bytes, the length the "two lengths" case announces first and the total named in the
  // Content-Range cases.
  const std::string thousand(1030, 'm');
  // "drawing bytes", gzip-coded.
  const std::string gzipped(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x29\x4a\x2c\xcf\xcc\x4b\x57\x48\xaa\x2c\x49"
      "\x2d\x06\x00\xc0\x78\x27\x87\x0d\x00\x00\x00",
      33);
  struct Case {
    std::string name;
    ScriptedAnswer answer;
    // std::nullopt means the case must fail and leave the earlier drawing untouched.
    std::optional<std::string> written;  // the file's bytes after the run, when done
    // Checked only when `written` is empty.
    std::string detail;                  // of the photo's failure, else
  };
  // A 204 and an empty 200 both expect an empty file. The raw answers bypass the fake's own
  // framing to send two Content-Lengths, or no length with the connection closed after 500 of the
  // 1030 bytes.
  const Case cases[] = {
      {"a part the client never asked for",
       {206, {{"Content-Range", "bytes 0-9/1030"}}, "0123456789"},
       std::nullopt,
       "HTTP 206 Partial Content: the answer is not the whole media"},
      {"changes the client never asked for",
       {226, {{"IM", "vcdiff"}}, "delta"},
       std::nullopt,
       "HTTP 226 IM Used: the answer is not the whole media"},
      {"a gzip-coded answer", {200, {{"Content-Encoding", "gzip"}}, gzipped}, "drawing bytes"},
      {"a br-coded answer", coded_media("br", encode("br", media)), media},
      {"gzip cut in half", coded_media("gzip", first_half(encode("gzip", media))), std::nullopt,
       cut_short("gzip")},
      {"deflate cut in half", coded_media("deflate", first_half(encode("deflate", media))),
       std::nullopt, cut_short("deflate")},
      {"br cut in half", coded_media("br", first_half(encode("br", media))), std::nullopt,
       cut_short("br")},
      {"zstd cut in half", coded_media("zstd", first_half(encode("zstd", media))), std::nullopt,
       cut_short("zstd")},
      {"gzip without its trailer", coded_media("gzip", trailerless), std::nullopt,
       cut_short("gzip")},
      {"a 200 naming a range",
       {200, {{"Content-Range", "bytes 0-9/1030"}}, "0123456789"},
       std::nullopt,
       "HTTP 200 OK: the answer is a part of the media (Content-Range bytes 0-9/1030), not the "
       "whole media"},
      {"two lengths",
       {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1030\r\nContent-Length: 500\r\n\r\n" + thousand},
       std::nullopt,
       "error reading response body: the answer gives two different lengths (Content-Length 1030 "
       "and 500)"},
      {"ended by the connection's close, cut",
       {.raw = "HTTP/1.1 200 OK\r\n\r\n" + thousand.substr(0, 500), .close_after = true},
       std::nullopt,
       "HTTP 200 OK: the answer gives neither its length nor chunked framing, so its end cannot be "
       "told from a cut connection"},
      {"no content", {204, {}, ""}, ""},
      {"an empty 200", bytes_answer(""), ""},
  };
  const std::string drawing = "IMG_1.annotation-drawing.png";
  // Each case runs twice, once through the download and once through the export, each with fresh
  // folders and a fresh service.
  for (const Case& c : cases) {
    for (const bool exports : {false, true}) {
      SCOPED_TRACE(c.name + (exports ? " (export)" : " (download)"));
      TempFolder src, out;
      FakeService service;
      // The photo itself must exist in the source for the export to copy it.
      src.write("IMG_1.jpg", "photo");
      // The download writes next to the photos, the export into the output folder.
      const TempFolder& destination = exports ? out : src;
      // A drawing already sits at the destination and is named for overwrite: a success must
      // replace it, and a failure must leave these bytes.
      destination.write(drawing, "the drawing before");
      service.on("GET", media_path("p1", "drawing"), c.answer);
      const Json selections = {photo("IMG_1.jpg", annotation(nullptr, false, nullptr, true), "p1")};
      const std::string event = exports ? kExportEvent : kDownloadEvent;
      auto outcome = exports ? ExportCall{.source = src.path(),
                                          .output = out.path(),
                                          .selections = selections,
                                          .overwrite = {"IMG_1.jpg", drawing},
                                          .annotations = true,
                                          .server_url = service.url()}
                                   .run()
                             : DownloadCall{.source = src.path(),
                                            .selections = selections,
                                            .overwrite = {drawing},
                                            .server_url = service.url()}
                                   .run();
      ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
      const std::vector<Json> records = payloads(outcome, event);
      // Finds the first record with this status and file name, or `records.end()`.
      const auto about_photo = [&](const std::string& status, const std::string& name) {
        return std::find_if(records.begin(), records.end(), [&](const Json& record) {
          return record["status"] == status && record.value("fileName", "") == name;
        });
      };
      // The export reports the drawing as a sidecar of the copied photo, the download as a file of
      // its own.
      const auto done = about_photo(exports ? "sidecarDone" : "fileDone", drawing);
      if (c.written) {
        EXPECT_NE(done, records.end());
        EXPECT_TRUE(destination.read(drawing) == *c.written);
        // A successful case has no failure record to check.
        continue;
      }
      EXPECT_EQ(done, records.end());
      // The failure is reported under the photo's name, not the drawing's.
      const auto failed = about_photo(exports ? "sidecarFailed" : "fileFailed", "IMG_1.jpg");
      ASSERT_NE(failed, records.end());
      EXPECT_EQ((*failed)["error"],
                Json({{"code", "annotationsFetchFailed"}, {"detail", c.detail}}));
      // The earlier drawing is still there byte for byte.
      EXPECT_EQ(destination.read(drawing), "the drawing before");
    }
  }
}

// Without `.annotations`, the export sends no request at all, even with an empty API key. The
// comment "c" is not written, but the photo is still copied.
TEST(AnnotationMediaTest, ExportWithoutAnnotationsSendsNothing) {
  TempFolder src, out;
  FakeService service;
  src.write("IMG_1.jpg", "photo");
  auto outcome = ExportCall{.source = src.path(),
                            .output = out.path(),
                            .selections = {photo("IMG_1.jpg", annotation("c", true, "m4a", true))},
                            .server_url = service.url(),
                            .api_key = ""}
                     .run();
  ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
  EXPECT_TRUE(service.requests().empty());
  EXPECT_FALSE(fs::exists(out / "IMG_1.comment.txt"));
  EXPECT_EQ(out.read("IMG_1.jpg"), "photo");
}

}  // namespace
}  // namespace varaza::testing
