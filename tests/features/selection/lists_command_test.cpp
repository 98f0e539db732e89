// `fetch_selections` and `fetch_annotated_photos` end to end against the fake service.
#include <gtest/gtest.h>

#include "selection/selection_calls.hpp"
#include "support/fake_service.hpp"

namespace varaza::testing {
namespace {

// Pairs each command with the list segment its request path ends in and the error code it falls
// back on when no more specific code applies.
struct ListCommand {
  const char* command;
  const char* list;
  const char* fallback;
};
// Every test below loops over both entries, so each expectation must hold for the selections list
// and the annotated-photos list alike.
const ListCommand kCommands[] = {
    {"fetch_selections", "selections", "selectionsFetchFailed"},
    {"fetch_annotated_photos", "annotated-photos", "annotationsFetchFailed"},
};

// Builds the three arguments the command reads and hands them to the harness as JSON text; the
// default gallery and key match the routes most tests register.
InvokeOutcome fetch(const ListCommand& command, const std::string& server_url,
                    const std::string& gallery = "g1", const std::string& key = "key") {
  Json args = {{"serverUrl", server_url}, {"galleryId", gallery}, {"apiKey", key}};
  return invoke(command.command, args.dump());
}

TEST(PhotoListTest, PhotosComeBackInTheServiceOrder) {
  const std::string body =
      R"({"photos":[{"id":"p2","fileName":"b.jpg","annotation":{"text":"","hasAudio":true,"hasDrawing":false,"seen":1}},)"
      R"({"id":"p1","fileName":"a.jpg","x":{}},{"id":"p1","fileName":"a.jpg"}],"page":1})"
      "\n";
  for (const auto& command : kCommands) {
    FakeService service;
    // The gallery id "g/1?x y" has to arrive as one path segment, with the slash, question mark
    // and space encoded as %2F, %3F and %20.
    service.on("GET", std::string("/galleries/g%2F1%3Fx%20y/") + command.list,
               json_answer(200, body));
    // Extra trailing slashes on the URL must not change the routed path, and the spaces around the
    // key must survive into the header.
    auto outcome = fetch(command, service.url() + "///", "g/1?x y", " key ");
    ASSERT_TRUE(outcome.fulfilled) << command.command << outcome.answer;
    // Service order and the duplicate are kept, unknown fields such as "x" and "seen" are dropped,
    // and a missing annotation comes back filled in with nulls and false, with audioExtension
    // always present.
    EXPECT_EQ(
        outcome.answer.dump(),
        R"([{"id":"p2","fileName":"b.jpg","annotation":{"text":"","hasAudio":true,"audioExtension":null,"hasDrawing":false}},)"
        R"({"id":"p1","fileName":"a.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}},)"
        R"({"id":"p1","fileName":"a.jpg","annotation":{"text":null,"hasAudio":false,"audioExtension":null,"hasDrawing":false}}])");
    auto requests = service.requests();
    // One request only, even though the body carries a "page" field.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer  key ");
    EXPECT_EQ(requests[0].body, "");
  }
}

// One scripted answer from the service and the outcome it must lead to.
struct AnswerCase {
  const char* label;
  ScriptedAnswer answer;
  // The expected error's code ("fallback" for the command's own case) and the start of
  // its detail (none when it has no detail); an "HTTP " detail is compared whole.
  std::string code;
  std::optional<std::string> detail_start;
};

TEST(PhotoListTest, FailedAnswers) {
  const std::string long_body(400, 'x');
  // A 401 maps to "unauthorized" even when the body names another code, and a long body is cut to
  // its first 300 bytes in the detail.
  const AnswerCase cases[] = {
      {"empty list", json_answer(200, R"({"photos":[]})"), "", std::nullopt},
      {"401 beats the body's code", json_answer(401, R"({"code":"appUpdateRequired"})"),
       "unauthorized", std::nullopt},
      {"update required", json_answer(403, R"({"code":"appUpdateRequired"})"), "appUpdateRequired",
       std::nullopt},
      {"other code", json_answer(404, R"({"code":"galleryNotFound"})"), "fallback",
       R"(HTTP 404 Not Found: {"code":"galleryNotFound"})"},
      {"long body cut",
       {500, {}, long_body},
       "fallback",
       "HTTP 500 Internal Server Error: " + long_body.substr(0, 300)},
      {"empty 200", {200, {}, ""}, "fallback", "error decoding response body"},
      {"not JSON", {200, {}, "<html>"}, "fallback", "error decoding response body"},
      {"error body instead", json_answer(200, R"({"code":"x"})"), "fallback",
       "error decoding response body"},
      {"null annotation",
       json_answer(200, R"({"photos":[{"id":"a","fileName":"a","annotation":null}]})"), "fallback",
       "error decoding response body"},
      {"numeric id", json_answer(200, R"({"photos":[{"id":1,"fileName":"a"}]})"), "fallback",
       "error decoding response body"},
  };
  for (const auto& command : kCommands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command.command) + ": " + c.label);
      FakeService service;
      service.on("GET", std::string("/galleries/g1/") + command.list, c.answer);
      auto outcome = fetch(command, service.url());
      // An empty code marks the one case that must succeed, here with an empty array.
      if (c.code.empty()) {
        ASSERT_TRUE(outcome.fulfilled) << outcome.answer;
        EXPECT_EQ(outcome.answer, Json::array());
        continue;
      }
      ASSERT_FALSE(outcome.fulfilled);
      // The "fallback" placeholder stands for whichever fallback code the current command owns.
      EXPECT_EQ(outcome.answer["code"], c.code == "fallback" ? command.fallback : c.code);
      if (c.detail_start) {
        std::string detail = outcome.answer["detail"];
        EXPECT_EQ(detail.substr(0, c.detail_start->size()), *c.detail_start);
        // Comparing HTTP details whole also checks that nothing follows the 300-byte cut.
        if (c.detail_start->starts_with("HTTP ")) {
          EXPECT_EQ(detail, *c.detail_start);  // status texts are given whole
        }
      } else {
        EXPECT_FALSE(outcome.answer.contains("detail"));
      }
    }
  }
}

// Each bad input must fail before any request leaves, which the check at the end of the loop
// confirms.
TEST(PhotoListTest, NothingIsSentForBadInput) {
  for (const auto& command : kCommands) {
    FakeService service;
    // A line break cannot go into the Authorization header, so the command fails with its fallback
    // code.
    auto bad_key = fetch(command, service.url(), "g1", "line\nbreak");
    ASSERT_FALSE(bad_key.fulfilled);
    EXPECT_EQ(bad_key.answer["code"], command.fallback);
    auto empty_url = fetch(command, "");
    EXPECT_EQ(empty_url.answer["code"], command.fallback);
    // A number where text is expected gives a bare string naming the field, not a coded error
    // object.
    auto not_text =
        invoke(command.command,
               Json({{"serverUrl", service.url()}, {"galleryId", "g1"}, {"apiKey", 5}}).dump());
    ASSERT_TRUE(not_text.answer.is_string());
    EXPECT_NE(not_text.answer.get<std::string>().find("apiKey"), std::string::npos);
    EXPECT_TRUE(service.requests().empty());
  }
}

}  // namespace
}  // namespace varaza::testing
