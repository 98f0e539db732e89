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

const char* const kCreated = R"({"id":"g1","accessToken":"tok"})";
const char* const kPublished = R"({"ok":{"galleryId":"g1","url":"https://view.example/g/tok"}})";

std::vector<std::string> statuses(const testing::InvokeOutcome& outcome) {
  std::vector<std::string> out;
  for (const auto& event : outcome.events) out.push_back(event["payload"]["status"]);
  return out;
}

const RecordedRequest* request_to(const std::vector<RecordedRequest>& requests,
                                  const std::string& path) {
  for (const RecordedRequest& request : requests) {
    if (request.raw_path == path) return &request;
  }
  return nullptr;
}

// How a refusal from an address the key was not sent to is told.
std::string refused_elsewhere(const std::string& status, const std::string& address) {
  return status + " from " + address +
         ", where the key was not sent: the service has moved there, and the application may "
         "need an update";
}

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
  const std::vector<std::string> published = {"started", "photoUploaded", "finished"};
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
  testing::TempFolder folder;
  testing::write_file(folder / "a.jpg", testing::jpeg_file(testing::quadrant_image(64, 48)));
  const testing::TempFolder logo_folder;  // not among the photos
  const std::string logo = logo_folder.write("logo.png", "png bytes");

  for (const Call& call : calls) {
    for (const int status : {301, 302, 303}) {
      SCOPED_TRACE(call.method + " " + call.path + " answered " + std::to_string(status));
      FakeService service;
      service.on("POST", "/galleries", testing::json_answer(201, kCreated));
      service.on("POST", "/galleries/g1/photos", ScriptedAnswer{.status = 201});
      service.on("PUT", "/me/logo", ScriptedAnswer{.status = 204});
      const std::string moved = "/v2" + call.path;
      service.on(call.method, call.path,
                 ScriptedAnswer{.status = status, .headers = {{"Location", moved}}});
      service.on(call.method, moved, call.answer);
      service.on("GET", moved, call.answer);

      ordered_json args = {{"serverUrl", service.url()}, {"apiKey", "key-1"}};
      if (call.command == "publish_gallery") args = publish_args(service.url(), folder.path());
      if (call.command == "upload_logo") args["logoPath"] = logo;
      if (call.command.ends_with("_gallery")) args["galleryId"] = "g1";
      const auto outcome = testing::invoke(call.command, args.dump());
      ASSERT_FALSE(outcome.raw_lines.empty());
      EXPECT_EQ(outcome.raw_lines.back(), call.answer_line);
      EXPECT_EQ(statuses(outcome), call.events);

      const auto requests = service.requests();
      const RecordedRequest* first = request_to(requests, call.path);
      const RecordedRequest* again = request_to(requests, moved);
      ASSERT_TRUE(first);
      if (status == 303 && !call.reads_answer) {
        EXPECT_FALSE(again) << "a request done at a 303 is followed by nothing";
        EXPECT_EQ(first->method, call.method);
        continue;
      }
      ASSERT_TRUE(again);
      EXPECT_EQ(again->header("Authorization"), "Bearer key-1");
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
  const std::string gone_url = testing::closed_address();
  struct Case {
    std::string name;
    std::string location;  // of the 303
    std::string detail;    // after "... could not be read: "
  };
  const Case cases[] = {
      {"an error status", "/v2/galleries", "HTTP 404 Not Found"},
      {"a refused key", "/v2/refused", "HTTP 401 Unauthorized"},
      {"a Location that is no address", "http://[::1",
       R"(error sending request: the Location "http://[::1" of a 303 answer is not an address )"
       "(Bad IPv6 address)"},
      {"the redirects spent", "/v2/loop",
       "error sending request: Number of redirects hit maximum amount"},
      {"no connection", gone_url + "/v2/galleries",
       "error sending request: Couldn't connect to server"},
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
    service.on("GET", "/v2/loop",
               ScriptedAnswer{.status = 302, .headers = {{"Location", "/v2/loop"}}});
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
    EXPECT_TRUE(outcome.events.empty());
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
    bool elsewhere = false;  // the 303 leads to another port, and `detail` is its status
  };
  const FollowUp follow_ups[] = {
      {"a refused key", ScriptedAnswer{.status = 401}, "HTTP 401 Unauthorized"},
      {"an error status", ScriptedAnswer{.status = 500, .body = "down"},
       "HTTP 500 Internal Server Error"},
      {"no answer", ScriptedAnswer{.close_without_answer = true},
       "error sending request: Server returned nothing (no headers, no data)"},
      {"a body cut short", ScriptedAnswer{.status = 200, .body = "{}", .cut_body_short = true},
       "error reading response body: Transferred a partial file"},
      {"not the record", testing::json_answer(200, "[]"), "error decoding response body: ", true},
      {"a refusal where the key was not sent", ScriptedAnswer{.status = 401},
       "HTTP 401 Unauthorized", false, true},
  };
  for (const Call& call : calls) {
    for (const FollowUp& follow_up : follow_ups) {
      SCOPED_TRACE(call.command + ": " + follow_up.name);
      FakeService service, moved;
      const std::string answer_address = (follow_up.elsewhere ? moved.url() : "") + "/v2/answer";
      service.on("PUT", call.path,
                 ScriptedAnswer{.status = 303, .headers = {{"Location", answer_address}}});
      (follow_up.elsewhere ? moved : service).on("GET", "/v2/answer", follow_up.answer);
      const ordered_json args = {{"serverUrl", service.url()},
                                 {"apiKey", "key-1"},
                                 {"notificationEmail", "n@b.c"},
                                 {"language", "en"}};

      const auto outcome = testing::invoke(call.command, args.dump());

      ASSERT_FALSE(outcome.fulfilled);
      EXPECT_EQ(outcome.answer["code"], call.fallback);
      const std::string expected =
          call.change + ", but its response could not be read: " +
          (follow_up.elsewhere ? refused_elsewhere(follow_up.detail, answer_address)
                               : follow_up.detail);
      const std::string detail = outcome.answer.value("detail", "");
      EXPECT_TRUE(follow_up.prefix ? detail.starts_with(expected) : detail == expected) << detail;
      std::size_t puts = 0;
      for (const RecordedRequest& sent : service.requests()) puts += sent.method == "PUT";
      EXPECT_EQ(puts, 1u);
    }
  }
}

// A service that moved to another address gets no key there, and its refusal is told as the
// move it is, in the call's own failure case, not as a refused key or a plain refusal. A call
// that sends no key is told so too when the answer comes from another address.
TEST(RedirectedCallsTest, ARefusalWhereTheKeyWasNotSentNamesTheNewAddress) {
  struct Call {
    std::string command;
    std::string method;
    std::string path;
    std::string fallback;
  };
  const Call calls[] = {
      {"delete_gallery", "DELETE", "/galleries/g1", "galleryDeleteFailed"},
      {"list_galleries", "GET", "/galleries", "galleriesFetchFailed"},
      {"update_language", "PUT", "/me/language", "languageUpdateFailed"},
      {"list_languages", "GET", "/languages", "languagesFetchFailed"},
  };
  for (const Call& call : calls) {
    for (const int status : {401, 403}) {
      SCOPED_TRACE(call.command + " answered " + std::to_string(status));
      FakeService service, moved;
      const std::string new_address = moved.url() + call.path;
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
      const std::string status_text =
          status == 401 ? "HTTP 401 Unauthorized" : "HTTP 403 Forbidden";
      EXPECT_EQ(
          outcome.raw_lines.back(),
          testing::status_failure(call.fallback, refused_elsewhere(status_text, new_address)));
      const auto requests = moved.requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_FALSE(requests[0].has_header("Authorization"));
    }
  }
}

}  // namespace
}  // namespace varaza
