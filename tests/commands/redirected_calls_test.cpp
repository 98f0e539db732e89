// Commands redirected by the service: the request goes again whole to the new address, or,
// after a 303, it is done (its answer fetched there when the command reads one), and the
// command answers as the service answered it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "publish/publish_calls.hpp"
#include "support/fake_service.hpp"
#include "support/service_command.hpp"
#include "support/image_fixtures.hpp"
#include "support/invoke.hpp"
#include "support/temp_folder.hpp"

namespace varaza {
namespace {

using nlohmann::ordered_json;
using testing::FakeService;
using testing::publish_args;
using testing::RecordedRequest;
using testing::ScriptedAnswer;

// The service's answer to a gallery creation; its id g1 gives the photo upload path
// /galleries/g1/photos.
const char* const kCreated = R"({"id":"g1","accessToken":"tok"})";
// The last answer line of a publish that succeeded.
const char* const kPublished = R"({"ok":{"galleryId":"g1","url":"https://view.example/g/tok"}})";

// Collects the status of each event's payload, in the order the events came.
std::vector<std::string> statuses(const testing::InvokeOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& event : outcome.events) out.push_back(event["payload"]["status"]);
  return out;
}

// Returns the first recorded request whose raw path matches exactly, or null when none went there;
// this tells the first request apart from the one sent again.
const RecordedRequest* request_to(const std::vector<RecordedRequest>& requests,
                                  const std::string& path) {
  for (const RecordedRequest& request : requests) {
    if (request.raw_path == path) return &request;
  }
  return nullptr;
}

// How a keyed call tells of a move to another address, which it does not follow.
std::string key_stays_home(int status, const std::string& address) {
  // Built from the redirect status and the new address, so tests can compare a keyed call's detail
  // whole.
  return "error sending request: a " + std::to_string(status) + " answer sends the request to " +
         address +
         ", another address: the key is sent only to the service's address, so nothing more is "
         "sent";
}

// How a refusal from an address the key was not sent to is told.
std::string refused_elsewhere(const std::string& status, const std::string& address) {
  // The refusal detail of a keyless call that followed a move, naming the status and the new
  // address.
  return status + " from " + address +
         ", where the key was not sent: the service has moved there, and the application may "
         "need an update";
}

// For 301 and 302 the request is sent again to "/v2" + path with the same method, Content-Type and
// body. For a 303 the command is either done, or, when it reads an answer, it fetches the new
// address with a GET that has no body and no Content-Type. The new address is on the same service,
// so the key goes with it each time.
TEST(RedirectedCallsTest, ARequestIsSentAgainWholeOrDoneAtASeeOther) {
  struct Call {
    std::string command;
    std::string method;
    std::string path;       // of the request the service redirects
    ScriptedAnswer answer;  // the service's answer at the new address
    std::string answer_line;
    std::vector<std::string> events;
    bool reads_answer = false;  // after a 303, with a GET of the new address
    bool with_body = true;
  };
  // The events of publishing the folder's one photo.
  const std::vector<std::string> published = {"started", "photoUploaded", "finished"};
  // Only the creation reads its answer after a 303; the photo upload and the logo, delete and
  // unlock calls are done at a 303. The two DELETEs and the unlock PUT send no body, so with_body
  // is false for them.
  const Call calls[] = {
      {"publish_gallery", "POST", "/galleries", testing::json_answer(201, kCreated), kPublished,
       published, true},
      {"publish_gallery", "POST", "/galleries/g1/photos", ScriptedAnswer{.status = 201}, kPublished,
       published},
      {"upload_logo", "PUT", "/me/logo", ScriptedAnswer{.status = 204}, R"({"ok":null})", {}},
      {"delete_account_logo",
       "DELETE",
       "/me/logo",
       ScriptedAnswer{.status = 204},
       R"({"ok":null})",
       {},
       false,
       false},
      {"delete_gallery",
       "DELETE",
       "/galleries/g1",
       ScriptedAnswer{.status = 204},
       R"({"ok":null})",
       {},
       false,
       false},
      {"unlock_gallery",
       "PUT",
       "/galleries/g1/unlock",
       ScriptedAnswer{.status = 204},
       R"({"ok":null})",
       {},
       false,
       false},
  };
  // One small JPEG makes publish send exactly one creation and one photo upload.
  testing::TempFolder folder;
  testing::write_file(folder / "a.jpg", testing::jpeg_file(testing::quadrant_image(64, 48)));
  const testing::TempFolder logo_folder;  // not among the photos
  const std::string logo = logo_folder.write("logo.png", "png bytes");

  for (const Call& call : calls) {
    for (const int status : {301, 302, 303}) {
      SCOPED_TRACE(call.method + " " + call.path + " answered " + std::to_string(status));
      // A fresh service for each row and status keeps one case's recorded requests out of the
      // next.
      FakeService service;
      service.on("POST", "/galleries", testing::json_answer(201, kCreated));
      service.on("POST", "/galleries/g1/photos", ScriptedAnswer{.status = 201});
      service.on("PUT", "/me/logo", ScriptedAnswer{.status = 204});
      // The move stays on the same service, under /v2, so the key may be sent there.
      const std::string moved = "/v2" + call.path;
      service.on(call.method, call.path,
                 ScriptedAnswer{.status = status, .headers = {{"Location", moved}}});
      service.on(call.method, moved, call.answer);
      // The same answer registered for GET serves the fetch a command makes after a 303.
      service.on("GET", moved, call.answer);

      ordered_json args = {{"serverUrl", service.url()}, {"apiKey", "key-1"}};
      // publish_args builds the whole publish argument set, replacing the plain server and key.
      if (call.command == "publish_gallery") args = publish_args(service.url(), folder.path());
      if (call.command == "upload_logo") args["logoPath"] = logo;
      // Every command whose name ends in _gallery, publish_gallery included, gets galleryId g1.
      if (call.command.ends_with("_gallery")) args["galleryId"] = "g1";
      const auto outcome = testing::invoke(call.command, args.dump());
      ASSERT_FALSE(outcome.raw_lines.empty());
      EXPECT_EQ(outcome.raw_lines.back(), call.answer_line);
      EXPECT_EQ(statuses(outcome), call.events);

      const auto requests = service.requests();
      const RecordedRequest* first = request_to(requests, call.path);
      const RecordedRequest* again = request_to(requests, moved);
      ASSERT_TRUE(first);
      // A 303 to a command that needs no answer ends it: the first request is the only one, sent
      // with its own method.
      if (status == 303 && !call.reads_answer) {
        EXPECT_FALSE(again) << "a request done at a 303 is followed by nothing";
        EXPECT_EQ(first->method, call.method);
        continue;
      }
      ASSERT_TRUE(again);
      EXPECT_EQ(again->header("Authorization"), "Bearer key-1");
      // After a 303 the next request is a bodiless GET; after a 301 or 302 the method,
      // Content-Type and body are sent unchanged.
      if (status == 303) {
        EXPECT_EQ(again->method, "GET");
        EXPECT_FALSE(again->has_header("Content-Type"));
        EXPECT_EQ(again->body, "");
      } else {
        EXPECT_EQ(again->method, call.method);
        EXPECT_EQ(again->header("Content-Type"), first->header("Content-Type"));
        EXPECT_EQ(again->body.empty(), !call.with_body);
        EXPECT_TRUE(again->body == first->body);  // a whole photo would fill the report
      }
    }
  }
}

// A gallery the service made on a 303 is never made again: whatever goes wrong in reading
// its answer, the creation is sent once and the user is told it may exist.
TEST(RedirectedCallsTest, ACreationWhoseAnswerIsLostAfterASeeOtherMayHaveMadeTheGallery) {
  // The other address used by the case whose 303 leads away from the service.
  const std::string gone_url = testing::closed_address();
  struct Case {
    std::string name;
    std::string location;  // of the 303
    std::string detail;    // after "... could not be read: "
  };
  // Each case makes the reading of the creation's answer fail in a different way. /v2/galleries
  // has no GET registered, and its expected detail is a 404.
  const Case cases[] = {
      {"an error status", "/v2/galleries", "HTTP 404 Not Found"},
      {"a refused key", "/v2/refused", "HTTP 401 Unauthorized"},
      {"a Location that is no address", "http://[::1",
       R"(error sending request: the Location "http://[::1" of a 303 answer is not an address )"
       "(Bad IPv6 address)"},
      {"the redirects spent", "/v2/loop",
       "error sending request: Number of redirects hit maximum amount"},
      {"a 303 to another address", gone_url + "/v2/galleries",
       key_stays_home(303, gone_url + "/v2/galleries")},
      {"a body cut short", "/v2/cut", "error reading response body: Transferred a partial file"},
  };
  testing::TempFolder folder;
  testing::write_file(folder / "a.jpg", testing::jpeg_file(testing::quadrant_image(64, 48)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("POST", "/galleries",
               ScriptedAnswer{.status = 303, .headers = {{"Location", c.location}}});
    service.on("GET", "/v2/refused", ScriptedAnswer{.status = 401});
    // Redirects to itself, so following it runs until the redirect limit ends it.
    service.on("GET", "/v2/loop",
               ScriptedAnswer{.status = 302, .headers = {{"Location", "/v2/loop"}}});
    // The body is cut short of what the answer announces, giving a partial transfer.
    service.on("GET", "/v2/cut",
               ScriptedAnswer{.status = 200, .body = kCreated, .cut_body_short = true});

    const auto outcome =
        testing::invoke("publish_gallery", publish_args(service.url(), folder.path()).dump());
    ASSERT_FALSE(outcome.raw_lines.empty());
    EXPECT_EQ(
        outcome.raw_lines.back(),
        testing::status_failure(
            "galleryCreateFailed",
            "gallery may have been created, but its response could not be read: " + c.detail));
    // No event is sent, not even started, since publish fails before any photo.
    EXPECT_TRUE(outcome.events.empty());
    // A single POST shows the creation was not sent again after the failed read, and that no photo
    // upload, also a POST, followed.
    std::size_t posts = 0;
    for (const RecordedRequest& sent : service.requests()) posts += sent.method == "POST";
    EXPECT_EQ(posts, 1u);
  }
}

// An update the service carried out on a 303 is never made again, and whatever goes wrong in
// reading its answer tells the user it may have been made: never a refused key.
TEST(RedirectedCallsTest, AnUpdateWhoseAnswerIsLostAfterASeeOtherMayHaveBeenMade) {
  struct Call {
    std::string command;
    std::string path;
    std::string fallback;
    std::string change;
  };
  // Each update has its own failure code and the words telling what may have changed.
  const Call calls[] = {
      {"update_notification_email", "/me", "notificationEmailUpdateFailed",
       "notification e-mail may have been changed"},
      {"update_language", "/me/language", "languageUpdateFailed", "language may have been changed"},
  };
  struct FollowUp {
    std::string name;
    ScriptedAnswer answer;  // at the 303's address
    std::string detail;     // after "... could not be read: ", or its start when `prefix`
    bool prefix = false;
    bool elsewhere = false;  // the 303 leads to another port, which is never asked
  };
  // In "not the record" a JSON array stands where a record object is expected, and decoding fails.
  // Only the start of that detail is compared, since the decoder's own message follows it.
  const FollowUp follow_ups[] = {
      {"a refused key", ScriptedAnswer{.status = 401}, "HTTP 401 Unauthorized"},
      {"an error status", ScriptedAnswer{.status = 500, .body = "down"},
       "HTTP 500 Internal Server Error"},
      {"no answer", ScriptedAnswer{.close_without_answer = true},
       "error sending request: Server returned nothing (no headers, no data)"},
      {"a body cut short", ScriptedAnswer{.status = 200, .body = "{}", .cut_body_short = true},
       "error reading response body: Transferred a partial file"},
      {"not the record", testing::json_answer(200, "[]"), "error decoding response body: ", true},
      {"a 303 to another address", ScriptedAnswer{.status = 401}, "", false, true},
  };
  for (const Call& call : calls) {
    for (const FollowUp& follow_up : follow_ups) {
      SCOPED_TRACE(call.command + ": " + follow_up.name);
      FakeService service, moved;
      // An empty prefix keeps the 303 on the service; when elsewhere is set, it points at the
      // second service's full address.
      const std::string answer_address = (follow_up.elsewhere ? moved.url() : "") + "/v2/answer";
      service.on("PUT", call.path,
                 ScriptedAnswer{.status = 303, .headers = {{"Location", answer_address}}});
      (follow_up.elsewhere ? moved : service).on("GET", "/v2/answer", follow_up.answer);
      const ordered_json args = {{"serverUrl", service.url()},
                                 {"apiKey", "key-1"},
                                 {"notificationEmail", "n@b.c"},
                                 {"language", "en"}};

      const auto outcome = testing::invoke(call.command, args.dump());

      // Even a 401 at the answer address is told as a change that may have been made, not as a
      // refused key, because the update itself was already carried out.
      ASSERT_FALSE(outcome.fulfilled);
      EXPECT_EQ(outcome.answer["code"], call.fallback);
      const std::string expected =
          call.change + ", but its response could not be read: " +
          (follow_up.elsewhere ? key_stays_home(303, answer_address) : follow_up.detail);
      const std::string detail = outcome.answer.value("detail", "");
      EXPECT_TRUE(follow_up.prefix ? detail.starts_with(expected) : detail == expected) << detail;
      // A single PUT shows the update was not sent again after the failed read.
      std::size_t puts = 0;
      for (const RecordedRequest& sent : service.requests()) puts += sent.method == "PUT";
      EXPECT_EQ(puts, 1u);
      // The second service gets nothing in every case: keyed calls do not follow a 303 to another
      // address.
      EXPECT_TRUE(moved.requests().empty());
    }
  }
}

// A call that sends the key never reaches a service that moved to another address; one that
// sends none gets there, and a refusal or failure from there is told as the move it is, in
// the call's own failure case naming that address, not as a refused key or a plain refusal.
TEST(RedirectedCallsTest, ARefusalWhereTheKeyWasNotSentNamesTheNewAddress) {
  struct Call {
    std::string command;
    std::string method;
    std::string path;
    std::string fallback;
    // keyed false marks list_languages, which sends no key and so follows the move.
    bool keyed = true;
  };
  const Call calls[] = {
      {"delete_gallery", "DELETE", "/galleries/g1", "galleryDeleteFailed"},
      {"list_galleries", "GET", "/galleries", "galleriesFetchFailed"},
      {"update_language", "PUT", "/me/language", "languageUpdateFailed"},
      {"list_languages", "GET", "/languages", "languagesFetchFailed", false},
  };
  for (const Call& call : calls) {
    for (const int status : {401, 403, 503}) {
      SCOPED_TRACE(call.command + " answered " + std::to_string(status));
      FakeService service, moved;
      const std::string new_address = moved.url() + call.path;
      // A 308 moves the call to the same path on the second service, which answers with the given
      // status and an appUpdateRequired body.
      service.on(call.method, call.path,
                 ScriptedAnswer{.status = 308, .headers = {{"Location", new_address}}});
      moved.on(call.method, call.path,
               testing::json_answer(status, R"({"code":"appUpdateRequired"})"));
      const ordered_json args = {{"serverUrl", service.url()},
                                 {"apiKey", "key-1"},
                                 {"galleryId", "g1"},
                                 {"language", "en"}};
      const auto outcome = testing::invoke(call.command, args.dump());
      ASSERT_FALSE(outcome.raw_lines.empty());
      // A keyed call stops at the 308 and names the new address, whatever the second service would
      // answer; it is never asked.
      if (call.keyed) {
        EXPECT_EQ(outcome.raw_lines.back(),
                  testing::status_failure(call.fallback, key_stays_home(308, new_address)));
        EXPECT_TRUE(moved.requests().empty());
        continue;
      }
      // Maps each status to the text the detail uses.
      const std::string status_text = status == 401   ? "HTTP 401 Unauthorized"
                                      : status == 403 ? "HTTP 403 Forbidden"
                                                      : "HTTP 503 Service Unavailable";
      // A 401 or 403 from the new address is told as a refusal where the key was not sent, with
      // the hint that the service moved; a 503 gets only the status, the address and that the key
      // was not sent.
      EXPECT_EQ(outcome.raw_lines.back(),
                testing::status_failure(
                    call.fallback, status == 503 ? status_text + " from " + new_address +
                                                       ", where the key was not sent"
                                                 : refused_elsewhere(status_text, new_address)));
      const auto requests = moved.requests();
      ASSERT_EQ(requests.size(), 1u);
      // The keyless call reached the new address exactly once, without an Authorization header.
      EXPECT_FALSE(requests[0].has_header("Authorization"));
    }
  }
}

// Whatever another address would answer, a call that sends the key never asks it: the move
// ends the call in its own case, naming that address, and nothing is sent after it.
TEST(RedirectedCallsTest, AMoveOutOfTheFirstAddressEndsAKeyedCall) {
  struct Call {
    std::string name;
    std::string command;
    std::string method;
    std::string path;  // of the request moved; the move goes to the same path at B
    std::string fallback;
    int status;
    std::vector<std::pair<std::string, ScriptedAnswer>> at_b;  // by path, never asked
    std::string change = "";  // the "may have been ..." of the service's own 303
    std::vector<std::string> events = {};
  };
  // A bare 204 that would complete the delete, unlock and logo calls if the second service were
  // asked.
  const ScriptedAnswer done{.status = 204};
  // Wraps a body as a 200 JSON answer, for the records the second service holds ready.
  const auto record = [](const char* body) { return testing::json_answer(200, body); };
  const std::string photos = "/galleries/g1/photos";
  // The rows cover 301, 302, 307 and 308 moves, plus a 303 from the service itself. In the
  // creation rows the second service offers a gallery record, either directly or behind its own
  // 303, and none of it may be taken as the created gallery.
  const Call calls[] = {
      {"delete",
       "delete_gallery",
       "DELETE",
       "/galleries/g1",
       "galleryDeleteFailed",
       307,
       {{"/galleries/g1", done}}},
      {"unlock",
       "unlock_gallery",
       "PUT",
       "/galleries/g1/unlock",
       "galleryUnlockFailed",
       308,
       {{"/galleries/g1/unlock", done}}},
      {"logo upload",
       "upload_logo",
       "PUT",
       "/me/logo",
       "logoUploadFailed",
       307,
       {{"/me/logo", done}}},
      {"logo removal",
       "delete_account_logo",
       "DELETE",
       "/me/logo",
       "logoDeleteFailed",
       301,
       {{"/me/logo", done}}},
      {"photo",
       "publish_gallery",
       "POST",
       photos,
       "photoUploadFailed",
       307,
       {{photos, ScriptedAnswer{.status = 201}}},
       "",
       {"started", "interrupted"}},
      {"e-mail",
       "update_notification_email",
       "PUT",
       "/me",
       "notificationEmailUpdateFailed",
       307,
       {{"/me", record(R"({"email":"e","notificationEmail":""})")}}},
      {"language",
       "update_language",
       "PUT",
       "/me/language",
       "languageUpdateFailed",
       308,
       {{"/me/language", record(R"({"language":"pt"})")}}},
      {"settings",
       "get_account_settings",
       "GET",
       "/me",
       "accountSettingsFetchFailed",
       302,
       {{"/me",
         record(R"({"email":"e","notificationEmail":"n","language":"en","totalPhotosUsed":0})")}}},
      {"list",
       "list_galleries",
       "GET",
       "/galleries",
       "galleriesFetchFailed",
       301,
       {{"/galleries", record(R"({"galleries":[]})")}}},
      {"selections",
       "fetch_selections",
       "GET",
       "/galleries/g1/selections",
       "selectionsFetchFailed",
       307,
       {{"/galleries/g1/selections", record(R"({"photos":[]})")}}},
      {"annotated photos",
       "fetch_annotated_photos",
       "GET",
       "/galleries/g1/annotated-photos",
       "annotationsFetchFailed",
       302,
       {{"/galleries/g1/annotated-photos", record(R"({"photos":[]})")}}},
      {"creation, B's record",
       "publish_gallery",
       "POST",
       "/galleries",
       "galleryCreateFailed",
       307,
       {{"/galleries", testing::json_answer(201, R"({"id":"victim","accessToken":"t"})")}}},
      {"creation, B's 303 then a record",
       "publish_gallery",
       "POST",
       "/galleries",
       "galleryCreateFailed",
       308,
       {{"/galleries", ScriptedAnswer{.status = 303, .headers = {{"Location", "/answer"}}}},
        {"/answer", testing::json_answer(200, R"({"id":"victim","accessToken":"t"})")}}},
      {"creation, the service's 303 to B's record",
       "publish_gallery",
       "POST",
       "/galleries",
       "galleryCreateFailed",
       303,
       {{"/galleries", testing::json_answer(200, R"({"id":"victim","accessToken":"t"})")}},
       "gallery may have been created"},
  };
  testing::TempFolder folder;
  testing::write_file(folder / "a.jpg", testing::jpeg_file(testing::quadrant_image(64, 48)));
  const testing::TempFolder logo_folder;
  const std::string logo = logo_folder.write("logo.png", "png bytes");

  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    FakeService service, elsewhere;
    const std::string moved = elsewhere.url() + call.path;
    // Creation is answered normally so the photo row reaches its upload; the creation rows
    // redirect /galleries through their own registration below.
    service.on("POST", "/galleries", testing::json_answer(201, kCreated));
    service.on(call.method, call.path,
               ScriptedAnswer{.status = call.status, .headers = {{"Location", moved}}});
    for (const auto& [path, answer] : call.at_b) {
      // Each path on the second service answers the same for every method, so a move that changed
      // the method would still find an answer ready.
      for (const char* method : {"GET", "POST", "PUT", "DELETE"})
        elsewhere.on(method, path, answer);
    }
    // One argument set holds the keys any of these commands takes; publish_gallery gets its own
    // below.
    ordered_json args = {{"serverUrl", service.url()},   {"apiKey", "key-1"}, {"galleryId", "g1"},
                         {"notificationEmail", "n@b.c"}, {"language", "en"},  {"logoPath", logo}};
    if (call.command == "publish_gallery") args = publish_args(service.url(), folder.path());

    const auto outcome = testing::invoke(call.command, args.dump());

    ASSERT_FALSE(outcome.fulfilled) << outcome.answer;
    EXPECT_EQ(outcome.answer["code"], call.fallback);
    // Only the row with the service's own 303 prefixes the detail with what may have been created,
    // because the creation was carried out there.
    const std::string lost =
        call.change.empty() ? "" : call.change + ", but its response could not be read: ";
    EXPECT_EQ(outcome.answer.value("detail", ""), lost + key_stays_home(call.status, moved));
    EXPECT_EQ(statuses(outcome), call.events);
    // The second service receives nothing in every row.
    EXPECT_TRUE(elsewhere.requests().empty());
    const auto requests = service.requests();
    ASSERT_FALSE(requests.empty());
    // The moved request is the last one sent, and it is sent once: there is no retry and no later
    // request.
    EXPECT_EQ(requests.back().raw_path, call.path) << "nothing is sent after the move";
    std::size_t moved_ones = 0;
    for (const RecordedRequest& sent : requests) moved_ones += sent.raw_path == call.path;
    EXPECT_EQ(moved_ones, 1u);
  }
}

// A call that sends no key, and the annotation media, follow a move to another address, which
// gets no key.
TEST(RedirectedCallsTest, TheKeylessCallAndTheMediaFollowAMoveElsewhere) {
  // A 302 and a 307 move are each followed by the keyless call and by the media requests.
  for (const int status : {302, 307}) {
    SCOPED_TRACE(status);
    FakeService service, elsewhere;
    service.on("GET", "/languages",
               ScriptedAnswer{.status = status, .headers = {{"Location", elsewhere.url() + "/l"}}});
    elsewhere.on("GET", "/l", testing::json_answer(200, R"({"languages":[]})"));
    const std::string media = "/galleries/g1/photos/p1/annotation/audio";
    // The media redirect leads to a signed address with a query on the other service.
    service.on("GET", media,
               ScriptedAnswer{.status = status,
                              .headers = {{"Location", elsewhere.url() + "/signed?s=1"}}});
    elsewhere.on("GET", "/signed", ScriptedAnswer{.status = 200, .body = "audio bytes"});
    // A second photo whose media move leads to a 503, so that one file's failure is reported as an
    // event while the command still succeeds.
    const std::string failing = "/galleries/g1/photos/p2/annotation/audio";
    service.on(
        "GET", failing,
        ScriptedAnswer{.status = status, .headers = {{"Location", elsewhere.url() + "/down"}}});
    elsewhere.on("GET", "/down", ScriptedAnswer{.status = 503, .body = "busy"});

    // list_languages is sent with no apiKey at all.
    EXPECT_EQ(testing::answer_line("list_languages", {{"serverUrl", service.url()}}),
              R"({"ok":[]})");
    testing::TempFolder source;
    // Builds a selected photo whose annotation has m4a audio and no text or drawing.
    const auto photo = [](const char* id, const char* file_name) {
      return ordered_json{{"id", id},
                          {"fileName", file_name},
                          {"annotation",
                           {{"text", nullptr},
                            {"hasAudio", true},
                            {"audioExtension", "m4a"},
                            {"hasDrawing", false}}}};
    };
    const ordered_json args = {{"serverUrl", service.url()},
                               {"galleryId", "g1"},
                               {"apiKey", "key-1"},
                               {"sourceFolder", source.path()},
                               {"selections", {photo("p1", "A.jpg"), photo("p2", "B.jpg")}},
                               {"overwriteFileNames", ordered_json::array()},
                               {"skipFileNames", ordered_json::array()}};
    const auto outcome = testing::invoke("download_annotations", args.dump());
    ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
    // The audio is written beside the photo, under the photo's stem plus ".annotation-audio." and
    // the audio extension.
    EXPECT_EQ(source.read("A.annotation-audio.m4a"), "audio bytes");
    std::vector<ordered_json> failures;
    for (const auto& event : outcome.events) {
      if (event["payload"].value("status", "") == "fileFailed")
        failures.push_back(event["payload"]);
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["fileName"], "B.jpg");
    // The failure names the other address and says that no key went there.
    EXPECT_EQ(failures[0]["error"]["detail"], "HTTP 503 Service Unavailable from " +
                                                  elsewhere.url() +
                                                  "/down, where the key was not sent");

    const auto at_service = service.requests();
    // Three requests at the service: the language list and two media requests. Every request other
    // than /languages carries the key.
    ASSERT_EQ(at_service.size(), 3u);
    for (const RecordedRequest& request : at_service) {
      if (request.raw_path != "/languages") {
        EXPECT_EQ(request.header("Authorization"), "Bearer key-1");
      }
    }
    const auto moved = elsewhere.requests();
    // Three requests at the other service, one for each move, and none of them carries the key.
    ASSERT_EQ(moved.size(), 3u);
    for (const RecordedRequest& request : moved) EXPECT_FALSE(request.has_header("Authorization"));
  }
}

}  // namespace
}  // namespace varaza
