// Commands whose requests carry a body, redirected by the service: the request goes again
// whole to the new address (or, after a 303, its answer is fetched there), and the command
// answers as the service answered it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "publish/publish_calls.hpp"
#include "support/fake_service.hpp"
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

TEST(RedirectedCallsTest, ABodyIsSentAgainWholeOrItsAnswerFetchedFromTheNewAddress) {
  struct Call {
    std::string command;
    std::string method;
    std::string path;       // of the request the service redirects
    ScriptedAnswer answer;  // the service's answer at the new address
    std::string answer_line;
    std::vector<std::string> events;
  };
  const std::vector<std::string> published = {"started", "photoUploaded", "finished"};
  const Call calls[] = {
      {"publish_gallery", "POST", "/galleries", testing::json_answer(201, kCreated), kPublished,
       published},
      {"publish_gallery", "POST", "/galleries/g1/photos", ScriptedAnswer{.status = 201}, kPublished,
       published},
      {"upload_logo", "PUT", "/me/logo", ScriptedAnswer{.status = 204}, R"({"ok":null})", {}},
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

      const ordered_json args =
          call.command == "upload_logo"
              ? ordered_json{{"serverUrl", service.url()}, {"apiKey", "key-1"}, {"logoPath", logo}}
              : publish_args(service.url(), folder.path());
      const auto outcome = testing::invoke(call.command, args.dump());
      ASSERT_FALSE(outcome.raw_lines.empty());
      EXPECT_EQ(outcome.raw_lines.back(), call.answer_line);
      EXPECT_EQ(statuses(outcome), call.events);

      const auto requests = service.requests();
      const RecordedRequest* first = request_to(requests, call.path);
      const RecordedRequest* again = request_to(requests, moved);
      ASSERT_TRUE(first && again);
      EXPECT_EQ(again->header("Authorization"), "Bearer key-1");
      if (status == 303) {
        EXPECT_EQ(again->method, "GET");
        EXPECT_FALSE(again->has_header("Content-Type"));
        EXPECT_EQ(again->body, "");
      } else {
        EXPECT_EQ(again->method, call.method);
        EXPECT_EQ(again->header("Content-Type"), first->header("Content-Type"));
        EXPECT_FALSE(again->body.empty());
        EXPECT_TRUE(again->body == first->body);  // a whole photo would fill the report
      }
    }
  }
}

}  // namespace
}  // namespace varaza
