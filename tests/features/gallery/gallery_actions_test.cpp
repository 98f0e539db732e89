/*
 * Checks the delete_gallery and unlock_gallery commands against a scripted fake HTTP service.
 * Every table row runs for both actions, so the two commands must share their status
 * classification, id encoding and input checks. answer_line runs a command with JSON arguments and
 * returns its answer line. FakeService records each request and connection for inspection.
 * "{fallback}" in an expected string is replaced by the action's own failure code before
 * comparison.
 */
#include <gtest/gtest.h>

#include "support/service_command.hpp"

namespace varaza {
namespace {

using testing::answer_line;
using testing::FakeService;
using testing::json_answer;
using testing::ScriptedAnswer;
using testing::status_failure;
using testing::text_answer;

struct Action {
  const char* command;
  const char* method;
  const char* suffix;    // after /galleries/<id>
  const char* fallback;  // the command's own failure case
};
const Action kActions[] = {
    {"delete_gallery", "DELETE", "", "galleryDeleteFailed"},
    {"unlock_gallery", "PUT", "/unlock", "galleryUnlockFailed"},
};

// The default key is "key", so the Authorization header expected below is "Bearer key".
nlohmann::ordered_json action_args(const std::string& server_url, const std::string& id,
                                   const std::string& key = "key") {
  return {{"serverUrl", server_url}, {"galleryId", id}, {"apiKey", key}};
}

// Any 2xx status answers ok: null and ignores the body, even non-JSON. 401 always becomes
// unauthorized, whatever code the body holds. 403 passes appUpdateRequired through. Other statuses
// become the action's fallback code with a "HTTP <status> <reason>: <body>" detail.
TEST(GalleryActionsTest, AnyTwoHundredAnswersNullAndOtherStatusesAreClassified) {
  struct Case {
    ScriptedAnswer answer;
    std::string expected;  // "{fallback}" stands for the command's failure case
  };
  const Case cases[] = {
      {ScriptedAnswer{.status = 204}, R"({"ok":null})"},
      {json_answer(200, R"({"id":"g1","deleted":true})"), R"({"ok":null})"},
      {text_answer(202, "queued <not json"), R"({"ok":null})"},
      {json_answer(401, R"({"code":"galleryLocked"})"), R"({"err":{"code":"unauthorized"}})"},
      {json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {text_answer(404, "no such gallery"),
       status_failure("{fallback}", "HTTP 404 Not Found: no such gallery")},
      {json_answer(409, R"({"code":"galleryLocked"})"),
       status_failure("{fallback}", R"(HTTP 409 Conflict: {"code":"galleryLocked"})")},
      {json_answer(400, R"({"code":"invalidLanguage"})"),
       status_failure("{fallback}", R"(HTTP 400 Bad Request: {"code":"invalidLanguage"})")},
  };
  for (const Action& action : kActions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(action.command) + " " + std::to_string(c.answer.status));
      FakeService fake;
      fake.on(action.method, std::string("/galleries/g1") + action.suffix, c.answer);
      std::string expected = c.expected;
      // 10 is the length of "{fallback}".
      if (auto at = expected.find("{fallback}"); at != std::string::npos)
        expected.replace(at, 10, action.fallback);
      EXPECT_EQ(answer_line(action.command, action_args(fake.url(), "g1")), expected);
      // Exactly one request, so no status leads to a retry.
      EXPECT_EQ(fake.requests().size(), 1u);
    }
  }
}

// Unreserved characters (letters, digits, '-', '.', '_', '~') are kept, and the rest are
// percent-encoded byte by byte in UTF-8 with upper-case hex, so "é%" becomes "%C3%A9%25". "..." is
// an ordinary segment; only "." and ".." are refused.
TEST(GalleryActionsTest, IdTravelsAsOnePercentEncodedSegment) {
  struct Case {
    const char* id;
    const char* segment;
  };
  const Case cases[] = {
      {"g-1.a_b~", "g-1.a_b~"}, {"a/b", "a%2Fb"}, {"two words?x=1#f", "two%20words%3Fx%3D1%23f"},
      {"é%", "%C3%A9%25"},      {"...", "..."},
  };
  for (const Action& action : kActions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(action.command) + " " + c.id);
      FakeService fake;
      const std::string path = std::string("/galleries/") + c.segment + action.suffix;
      fake.on(action.method, path, ScriptedAnswer{.status = 204});
      // The trailing '/' on the server URL must not produce "//galleries".
      EXPECT_EQ(answer_line(action.command, action_args(fake.url() + "/", c.id)), R"({"ok":null})");
      const auto requests = fake.requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, action.method);
      EXPECT_EQ(requests[0].raw_path, path);
      EXPECT_EQ(requests[0].header("Authorization"), "Bearer key");
      EXPECT_EQ(requests[0].header("X-Varaza-App-Version"), "1.3.0");
      EXPECT_FALSE(requests[0].has_header("Content-Type"));
      EXPECT_EQ(requests[0].body, "");
    }
  }
}

TEST(GalleryActionsTest, RequestsThatCannotBeFormedSendNothing) {
  for (const Action& action : kActions) {
    FakeService fake;
    // The fake is built before the cases because their arguments need its URL; a refused request
    // must never reach it.
    struct Case {
      nlohmann::ordered_json args;
    };
    const Case cases[] = {
        {action_args(fake.url(), "")},
        {action_args(fake.url(), ".")},
        {action_args(fake.url(), "..")},
        {action_args("", "g1")},
        {action_args(fake.url(), "g1", "key\r\nX-Injected: 1")},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(action.command) + " " + c.args.dump());
      auto outcome = testing::invoke(action.command, c.args.dump());
      ASSERT_FALSE(outcome.fulfilled);
      EXPECT_EQ(outcome.answer["code"], action.fallback);
      EXPECT_FALSE(outcome.answer["detail"].get<std::string>().empty());
    }
    // Checked after all cases, so none of them opened a connection.
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(fake.connections(), 0u);
  }
}

}  // namespace
}  // namespace varaza
