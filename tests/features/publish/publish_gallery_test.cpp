// publish_gallery end to end: the harness, the fake service and real photo files.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "publish/publish_calls.hpp"
#include "support/fake_service.hpp"
#include "support/image_fixtures.hpp"
#include "support/invoke.hpp"
#include "support/temp_folder.hpp"

namespace varaza::publish {
namespace {

using nlohmann::ordered_json;
using testing::FakeService;
using testing::publish_args;
using testing::ScriptedAnswer;

// The id holds a space, so the upload path uses it percent-encoded, as kUploads shows; the access
// token forms the gallery URL /g/tok.
const char* const kCreated = R"({"id":"g 1","accessToken":"tok"})";
const char* const kUploads = "/galleries/g%201/photos";

// Writes a quadrant JPEG under `name`, with an EXIF orientation when one is given.
void write_photo(const testing::TempFolder& folder, const std::string& name, std::uint32_t width,
                 std::uint32_t height, std::uint16_t orientation = 0) {
  auto image = testing::quadrant_image(width, height);
  testing::write_file(folder / name, testing::jpeg_file(image, {.orientation = orientation}));
}

// Checks that every event is a publish-progress event and collects the payload statuses in order.
std::vector<std::string> statuses(const testing::InvokeOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& event : outcome.events) {
    EXPECT_EQ(event["event"], "watermark://publish-progress");
    out.push_back(event["payload"]["status"]);
  }
  return out;
}

// The parts of a multipart/form-data body: (headers block, content).
std::vector<std::pair<std::string, std::string>> form_parts(
    const testing::RecordedRequest& request) {
  // The boundary value follows "boundary=" (9 characters); each delimiter in the body is "--"
  // before it.
  std::string type = request.header("Content-Type");
  std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
  std::vector<std::pair<std::string, std::string>> parts;
  const std::string& body = request.body;
  for (std::size_t at = body.find(boundary); at != std::string::npos;) {
    std::size_t start = at + boundary.size();
    // A delimiter followed by "--" closes the body.
    if (body.compare(start, 2, "--") == 0) break;
    std::size_t head_end = body.find("\r\n\r\n", start);
    std::size_t next = body.find("\r\n" + boundary, head_end);
    // Skips the CRLF after the delimiter, takes the header lines up to the blank line, and takes
    // the content up to the CRLF before the next delimiter.
    parts.emplace_back(body.substr(start + 2, head_end - start - 2),
                       body.substr(head_end + 4, next - head_end - 4));
    // Moves past that CRLF, so the next loop starts on the delimiter.
    at = next + 2;
  }
  return parts;
}

// Width and height from a JPEG's start-of-frame marker.
std::pair<int, int> jpeg_size(const std::string& jpeg) {
  // The same segment walk as in the encoding tests; it returns {0, 0} when no baseline (0xC0) or
  // progressive (0xC2) frame header is found.
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    auto length =
        (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      auto byte = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[i + k]); };
      // Returns (width, height): the width is at offset 7 and the height at offset 5, both
      // big-endian.
      return {(byte(7) << 8) | byte(8), (byte(5) << 8) | byte(6)};
    }
    i += 2 + length;
  }
  return {0, 0};
}

TEST(PublishGalleryTest, PublishesEveryPhotoInNameOrder) {
  FakeService service;
  testing::TempFolder folder;
  write_photo(folder, "b.jpg", 1200, 800);
  // a.jpg is written second but is uploaded first; with orientation 6 its upright 800x1200 is
  // fitted to 400x600.
  write_photo(folder, "a.jpg", 1200, 800, 6);
  service.on("POST", "/galleries", testing::json_answer(201, kCreated));
  service.on("POST", kUploads, ScriptedAnswer{.status = 201});

  auto outcome =
      testing::invoke("publish_gallery", publish_args(service.url() + "///", folder.path()).dump());

  ASSERT_TRUE(outcome.fulfilled) << outcome.answer.dump();
  EXPECT_EQ(outcome.raw_lines.back(),
            R"({"ok":{"galleryId":"g 1","url":"https://view.example/g/tok"}})");
  EXPECT_EQ(outcome.raw_lines.front(),
            R"({"event":"watermark://publish-progress","payload":{"status":"started","total":2}})");
  // Events run started, a.jpg, b.jpg, finished, so index 1 is the first upload, a.jpg.
  EXPECT_EQ(outcome.events[1]["payload"].dump(),
            R"({"status":"photoUploaded","fileName":"a.jpg","index":1,"total":2})");
  EXPECT_EQ(outcome.events[3]["payload"].dump(),
            R"({"status":"finished","galleryId":"g 1","url":"https://view.example/g/tok"})");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].raw_path, "/galleries");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer key-1");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // The creation body lists its keys in alphabetical order and sends null for every optional
  // detail not given.
  EXPECT_EQ(
      requests[0].body,
      R"({"allowAudioAnnotations":false,"allowDrawingAnnotations":true,"allowTextAnnotations":true,)"
      R"("clientReference":null,"date":null,"name":"Wedding","style":null,"subtitle":null,)"
      R"("targetSelectionCount":null})");
  // Photo then thumbnail for each photo: a.jpg upright 400x600 with a 320x480 thumbnail, b.jpg
  // 600x400 with 480x320.
  const std::pair<int, int> sizes[][2] = {{{400, 600}, {320, 480}}, {{600, 400}, {480, 320}}};
  for (int photo = 0; photo < 2; ++photo) {
    const auto& upload = requests[1 + photo];
    EXPECT_EQ(upload.raw_path, kUploads);
    auto parts = form_parts(upload);
    ASSERT_EQ(parts.size(), 2u);
    std::string name = photo == 0 ? "a.jpg" : "b.jpg";
    EXPECT_EQ(parts[0].first,
              "Content-Disposition: form-data; name=\"photos\"; filename=\"" + name + "\"");
    EXPECT_EQ(parts[1].first,
              "Content-Disposition: form-data; name=\"thumbnails\"; filename=\"" + name + "\"");
    EXPECT_EQ(jpeg_size(parts[0].second), sizes[photo][0]) << name;
    EXPECT_EQ(jpeg_size(parts[1].second), sizes[photo][1]) << name;
  }
  EXPECT_EQ(service.connections(), 1u);  // one client, its connection reused
}

TEST(PublishGalleryTest, OptionalDetailsAreNullWhetherAbsentOrNull) {
  FakeService service;
  testing::TempFolder folder;
  // The folder is empty, so creation is the only request and no upload follows.
  service.on("POST", "/galleries", testing::json_answer(200, kCreated));
  auto with_values = publish_args(service.url(), folder.path());
  with_values["subtitle"] = "S";
  with_values["date"] = "2026-12-16";
  with_values["clientReference"] = "C-7";
  with_values["targetSelectionCount"] = 25;
  with_values["style"] = "classic";
  auto with_nulls = publish_args(service.url(), folder.path());
  // Explicit nulls must give the same body as absent keys.
  for (const char* key : {"subtitle", "date", "clientReference", "targetSelectionCount", "style"})
    with_nulls[key] = nullptr;

  auto given = testing::invoke("publish_gallery", with_values.dump());
  auto nulls = testing::invoke("publish_gallery", with_nulls.dump());
  EXPECT_TRUE(given.fulfilled);
  EXPECT_TRUE(nulls.fulfilled);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(
      requests[0].body,
      R"({"allowAudioAnnotations":false,"allowDrawingAnnotations":true,"allowTextAnnotations":true,)"
      R"("clientReference":"C-7","date":"2026-12-16","name":"Wedding","style":"classic",)"
      R"("subtitle":"S","targetSelectionCount":25})");
  EXPECT_NE(requests[1].body.find(R"("subtitle":null,"targetSelectionCount":null)"),
            std::string::npos);
  EXPECT_EQ(statuses(nulls), (std::vector<std::string>{"started", "finished"}));
}

struct CreationCase {
  const char* label;
  std::vector<ScriptedAnswer> answers;
  // Used as a prefix when the detail ends in a parser message that the test does not fix.
  std::string answer_line;  // exact, or the start of it when `prefix`
  bool prefix = false;
};

TEST(PublishGalleryTest, CreationOutcomes) {
  const std::string unreadable =
      R"({"err":{"code":"galleryCreateFailed","detail":"gallery may have been created, but its response could not be read: )";
  // Only the repeated-id case creates a gallery: its upload goes to /galleries/last/photos and
  // succeeds, while an upload to "first" would get 500.
  const CreationCase cases[] = {
      {"no accessToken",
       {testing::json_answer(201, R"({"id":"g"})")},
       unreadable + "missing field `accessToken`",
       true},
      {"id is a number",
       {testing::json_answer(201, R"({"id":7,"accessToken":"t"})")},
       unreadable,
       true},
      {"repeated id: the last one wins",
       {testing::json_answer(201, R"({"id":"first","id":"last","accessToken":"t"})")},
       R"({"ok":{"galleryId":"last","url":"https://view.example/g/t"}})"},
      {"invalidStyle",
       {testing::json_answer(400, R"({"code":"invalidStyle"})")},
       R"({"err":{"code":"invalidStyle"}})"},
      {"unknown code",
       {testing::json_answer(400, R"({"code":"nope"})")},
       R"({"err":{"code":"galleryCreateFailed","detail":"HTTP 400 Bad Request: {\"code\":\"nope\"}"}})"},
      {"401 whatever the body",
       {testing::json_answer(401, R"({"code":"invalidStyle"})")},
       R"({"err":{"code":"unauthorized"}})"},
      {"appUpdateRequired",
       {testing::json_answer(403, R"({"code":"appUpdateRequired"})")},
       R"({"err":{"code":"appUpdateRequired"}})"},
      {"a 201 whose body is cut short",
       {ScriptedAnswer{.status = 201, .body = kCreated, .cut_body_short = true}},
       unreadable + R"(error reading response body: Transferred a partial file"}})"},
      {"503 is not repeated",
       {ScriptedAnswer{.status = 503}, testing::json_answer(201, kCreated)},
       R"({"err":{"code":"galleryCreateFailed","detail":"HTTP 503 Service Unavailable: "}})"},
  };
  for (const auto& c : cases) {
    FakeService service;
    testing::TempFolder folder;
    write_photo(folder, "a.jpg", 64, 48);
    service.on("POST", "/galleries", c.answers);
    service.on("POST", "/galleries/first/photos", ScriptedAnswer{.status = 500});
    service.on("POST", "/galleries/last/photos", ScriptedAnswer{.status = 201});
    auto outcome =
        testing::invoke("publish_gallery", publish_args(service.url(), folder.path()).dump());
    const std::string& line = outcome.raw_lines.back();
    EXPECT_TRUE(c.prefix ? line.starts_with(c.answer_line) : line == c.answer_line)
        << c.label << ": " << line;
    bool created = outcome.fulfilled;
    // A gallery that was created gives events and one upload request; a failed creation gives
    // neither events nor uploads.
    EXPECT_EQ(outcome.events.empty(), !created) << c.label;
    EXPECT_EQ(service.requests().size(), created ? 2u : 1u) << c.label;
  }
}

TEST(PublishGalleryTest, FailuresBeforeTheGalleryExistsSendNothingOrEmitNothing) {
  FakeService service;
  testing::TempFolder folder;
  auto missing =
      testing::invoke("publish_gallery", publish_args(service.url(), folder / "missing").dump());
  EXPECT_EQ(missing.raw_lines.back(),
            R"({"err":{"code":"notADirectory","path":")" + (folder / "missing") + "\"}}");
  auto bad_address =
      testing::invoke("publish_gallery", publish_args("127.0.0.1:1", folder.path()).dump());
  EXPECT_EQ(bad_address.answer["code"], "galleryCreateFailed");
  EXPECT_TRUE(bad_address.events.empty());
  // Neither failure above reached the service.
  EXPECT_TRUE(service.requests().empty());

  auto args = publish_args(service.url(), folder.path());
  // 1200.0 is not an integer in JSON, so the whole call is refused while parsing its arguments.
  args["preset"]["maxDimension"] = 1200.0;
  auto refused = testing::invoke("publish_gallery", args.dump());
  // rfind at position 0 tests for a prefix; the answer is a plain string, not a coded error.
  EXPECT_EQ(refused.answer.get<std::string>().rfind(
                "invalid args `preset` for command `publish_gallery`: ", 0),
            0u);
}

struct UploadCase {
  const char* label;
  // One answer per attempt in order; in the "503 three times" case one scripted answer serves all
  // three attempts, as its count of three requests shows.
  std::vector<ScriptedAnswer> answers;  // for every upload attempt, in turn
  std::vector<std::string> statuses;
  const char* answer;
  std::size_t upload_requests;
};

TEST(PublishGalleryTest, UploadRetriesAndFailures) {
  // 201 completes an upload; 503 is retried.
  const ScriptedAnswer ok{.status = 201}, busy{.status = 503};
  const UploadCase cases[] = {
      {"503, 503, then 201",
       {busy, busy, ok},
       {"started", "uploadRetrying", "uploadRetrying", "photoUploaded", "finished"},
       R"({"galleryId":"g 1","url":"https://view.example/g/tok"})",
       3},
      {"503 three times",
       {busy},
       {"started", "uploadRetrying", "uploadRetrying", "interrupted"},
       R"j({"code":"photoUploadFailed","detail":"HTTP 503 Service Unavailable (after 3 attempts)","fileName":"a.jpg"})j",
       3},
      {"408 and 429 are retried",
       {ScriptedAnswer{.status = 408}, ScriptedAnswer{.status = 429}, ok},
       {"started", "uploadRetrying", "uploadRetrying", "photoUploaded", "finished"},
       R"({"galleryId":"g 1","url":"https://view.example/g/tok"})",
       3},
      {"a closed connection is retried",
       {ScriptedAnswer{.close_without_answer = true}, ok},
       {"started", "uploadRetrying", "photoUploaded", "finished"},
       R"({"galleryId":"g 1","url":"https://view.example/g/tok"})",
       2},
      {"413 is not retried",
       {ScriptedAnswer{.status = 413}},
       {"started", "interrupted"},
       R"({"code":"photoUploadFailed","detail":"HTTP 413 Payload Too Large: ","fileName":"a.jpg"})",
       1},
      {"401 at once",
       {testing::json_answer(401, "{}")},
       {"started", "interrupted"},
       R"({"code":"unauthorized"})",
       1},
      {"totalPhotoLimitReached",
       {testing::json_answer(403, R"({"code":"totalPhotoLimitReached"})")},
       {"started", "interrupted"},
       R"({"code":"totalPhotoLimitReached"})",
       1},
  };
  for (const auto& c : cases) {
    FakeService service;
    testing::TempFolder folder;
    write_photo(folder, "a.jpg", 64, 48);
    service.on("POST", "/galleries", testing::json_answer(201, kCreated));
    service.on("POST", kUploads, c.answers);
    auto outcome =
        testing::invoke("publish_gallery", publish_args(service.url(), folder.path()).dump());
    EXPECT_EQ(statuses(outcome), c.statuses) << c.label;
    EXPECT_EQ(outcome.answer.dump(), c.answer) << c.label;
    auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1 + c.upload_requests) << c.label;
    // Every retry must resend the same photo bytes as the first upload attempt, request 1.
    for (std::size_t i = 2; i < requests.size(); ++i) {
      EXPECT_EQ(form_parts(requests[i])[0].second, form_parts(requests[1])[0].second) << c.label;
    }
    if (c.statuses[1] == "uploadRetrying") {
      // The first retry event is for attempt 2 of 3.
      EXPECT_EQ(outcome.events[1]["payload"].dump(),
                R"({"status":"uploadRetrying","fileName":"a.jpg","attempt":2,"attempts":3})");
    }
  }
}

TEST(PublishGalleryTest, AFailureMidwayTellsHowFarItGot) {
  FakeService service;
  testing::TempFolder folder;
  for (const char* name : {"1.jpg", "2.jpg", "4.jpg", "5.jpg"}) write_photo(folder, name, 64, 48);
  // A start marker and a truncated segment header only, so this photo cannot be decoded.
  testing::write_file(folder / "3.jpg",
                      testing::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'});  // cut short
  service.on("POST", "/galleries", testing::json_answer(201, kCreated));
  service.on("POST", kUploads, ScriptedAnswer{.status = 201});

  auto outcome =
      testing::invoke("publish_gallery", publish_args(service.url(), folder.path()).dump());

  EXPECT_EQ(statuses(outcome),
            (std::vector<std::string>{"started", "photoUploaded", "photoUploaded", "interrupted"}));
  // The interrupted payload tells how many photos were uploaded out of the total, and where the
  // gallery is.
  EXPECT_EQ(
      outcome.events.back()["payload"].dump(),
      R"({"status":"interrupted","galleryId":"g 1","galleryName":"Wedding","uploaded":2,"total":5,)"
      R"("url":"https://view.example/g/tok"})");
  EXPECT_EQ(outcome.answer["code"], "imageDecodeFailed");
  EXPECT_EQ(outcome.answer["path"], folder / "3.jpg");
  // One creation and two uploads; photos 4 and 5 are not tried.
  EXPECT_EQ(service.requests().size(), 3u);  // nothing for the broken photo or after it
}

TEST(PublishGalleryTest, AutoPositionAndNamesThatAreNotUtf8) {
  FakeService service;
  testing::TempFolder folder;
  // The file name holds a byte that is not valid UTF-8; it sorts before z.jpg.
  write_photo(folder, "caf\xE9.jpg", 300, 200);
  write_photo(folder, "z.jpg", 300, 200);
  service.on("POST", "/galleries", testing::json_answer(201, kCreated));
  service.on("POST", kUploads, ScriptedAnswer{.status = 201});
  auto args = publish_args(service.url(), folder.path());
  args["preset"]["position"] = "auto";

  auto outcome = testing::invoke("publish_gallery", args.dump());

  ASSERT_TRUE(outcome.fulfilled) << outcome.answer.dump();
  // The event reports the name as text, with U+FFFD in place of the invalid byte.
  EXPECT_EQ(outcome.events[1]["payload"]["fileName"], "caf\xEF\xBF\xBD.jpg");
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The thumbnail of a 300x200 photo stays 300x200, since it is smaller than the thumbnail size
  // and is never enlarged.
  EXPECT_EQ(jpeg_size(form_parts(requests[1])[1].second), (std::pair<int, int>{300, 200}));
}

}  // namespace
}  // namespace varaza::publish

namespace varaza::publish {
namespace {

// Collects one call's events and its answer, in the order they arrive.
class Recorder : public runtime::EventSink {
 public:
  // Events can be delivered from the command's worker threads, so every access to lines_ holds the
  // mutex.
  void deliver(std::string_view, std::string payload) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(payload));
  }
  // The returned reply appends the answer JSON after all events, then fulfils `answer`; the
  // promise must outlive the call, since it is held by reference.
  runtime::Reply reply(std::promise<std::string>& answer) {
    return runtime::Reply([this, &answer](bool, std::string json) {
      {
        std::lock_guard lock(mutex_);
        lines_.push_back(json);
      }
      answer.set_value(std::move(json));
    });
  }
  // Returns a copy taken under the lock, so the caller can read it while deliveries continue.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(PublishGalleryTest, TwoPublishesInOneProcessRunSideBySide) {
  // The first service holds its upload answer; the second publish must not wait for it.
  testing::FakeService slow_service, quick_service;
  testing::TempFolder slow_folder, quick_folder;
  write_photo(slow_folder, "a.jpg", 64, 48);
  write_photo(quick_folder, "a.jpg", 64, 48);
  for (auto* service : {&slow_service, &quick_service})
    service->on("POST", "/galleries", testing::json_answer(201, kCreated));
  // The slow service holds its upload answer for three seconds.
  slow_service.on("POST", kUploads,
                  ScriptedAnswer{.status = 201, .delay = std::chrono::seconds(3)});
  quick_service.on("POST", kUploads, ScriptedAnswer{.status = 201});

  auto slow_events = std::make_shared<Recorder>(), quick_events = std::make_shared<Recorder>();
  std::promise<std::string> slow_answer, quick_answer;
  // Both calls are dispatched before any future is read, so they can only finish in the order
  // checked below if they run side by side.
  handle_command_call({"publish_gallery",
                       publish_args(slow_service.url(), slow_folder.path()).dump(),
                       slow_events->reply(slow_answer), slow_events});
  handle_command_call({"publish_gallery",
                       publish_args(quick_service.url(), quick_folder.path()).dump(),
                       quick_events->reply(quick_answer), quick_events});
  auto slow_result = slow_answer.get_future();
  // The answer through the reply callback is the bare result, without the {"ok": ...} wrapper of
  // the harness's raw lines.
  EXPECT_EQ(quick_answer.get_future().get(),
            R"({"galleryId":"g 1","url":"https://view.example/g/tok"})");
  // A zero wait shows the slow publish is still running when the quick one has already answered.
  EXPECT_EQ(slow_result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(slow_result.get(), R"({"galleryId":"g 1","url":"https://view.example/g/tok"})");
  for (auto* recorder : {slow_events.get(), quick_events.get()}) {
    auto lines = recorder->lines();
    ASSERT_EQ(lines.size(), 4u);  // started, photoUploaded, finished, then the answer
    EXPECT_EQ(lines[0], R"({"status":"started","total":1})");
  }
}

}  // namespace
}  // namespace varaza::publish
