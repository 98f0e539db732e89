/*
 * Drives the list_languages and update_language commands against a FakeService and checks the
 * answer line each prints. Listing reads GET /languages and answers the bare array of code and
 * label pairs, while updating sends PUT /me/language and answers only the stored language.
 * Table-driven cases cover strict decoding and each command's own mapping of error answers, and
 * the last tests check what the requests carry and that unusable addresses fail with nothing sent.
 */
#include <gtest/gtest.h>

#include "support/service_command.hpp"

namespace varaza {
namespace {

using testing::answer_line;
using testing::answer_matches;
using testing::decode_failure_prefix;
using testing::FakeService;
using testing::json_answer;
using testing::ScriptedAnswer;
using testing::status_failure;
using testing::text_answer;

// Listing takes no credential, and the request check below shows none is sent even when one is
// given.
nlohmann::ordered_json list_args(const FakeService& fake) { return {{"serverUrl", fake.url()}}; }

nlohmann::ordered_json update_args(const FakeService& fake, const std::string& language) {
  return {{"serverUrl", fake.url()}, {"apiKey", "key"}, {"language", language}};
}

TEST(LanguagesTest, ListIsAnsweredUnwrappedInTheServicesOrder) {
  struct Case {
    const char* label;
    std::string body;
    std::string expected;  // the whole answer line, or its start when `prefix`
    bool prefix = false;
  };
  const std::string failed = decode_failure_prefix("languagesFetchFailed");
  // The wrapper object is removed and each element rewritten as code then label, so the French
  // entry's label-first order and its flag are not kept. The languages key must appear exactly
  // once and hold an array, and each element needs a label that is a string.
  const Case cases[] = {
      {"empty list", R"({"languages":[]})", R"({"ok":[]})"},
      {"order and duplicates kept, further keys dropped",
       R"({"languages":[{"label":"Français","code":"fr","flag":"🇫🇷"},)"
       R"({"code":"en","label":"English"},{"code":"en","label":"English"}],"default":"en"})",
       R"({"ok":[{"code":"fr","label":"Français"},{"code":"en","label":"English"},)"
       R"({"code":"en","label":"English"}]})"},
      {"languages missing", R"({"items":[]})", failed, true},
      {"languages null", R"({"languages":null})", failed, true},
      {"languages given twice", R"({"languages":[],"languages":[]})", failed, true},
      {"one element without label",
       R"({"languages":[{"code":"fr","label":"Français"},{"code":"en"}]})", failed, true},
      {"label null", R"({"languages":[{"code":"fr","label":null}]})", failed, true},
      {"bare array", R"([{"code":"fr","label":"Français"}])", failed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeService fake;
    fake.on("GET", "/languages", json_answer(200, c.body));
    const std::string line = answer_line("list_languages", list_args(fake));
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

// The list recognises appUpdateRequired under 426 and the update under 403, and 401 means
// unauthorized for both. invalidLanguage is recognised only by the update, so the same 400 gives
// the list a status failure quoting its status line and body.
TEST(LanguagesTest, ErrorAnswersAreClassifiedWithEachCallsOwnTable) {
  struct Case {
    const char* command;
    ScriptedAnswer answer;
    std::string expected;  // the whole answer line, or its start when `prefix`
    bool prefix = false;
  };
  const char* list = "list_languages";
  // A 204 or a null language leaves the update nothing to decode, while extra fields such as
  // updatedAt are dropped from a successful answer.
  const char* update = "update_language";
  const Case cases[] = {
      {list, json_answer(401, R"({"code":"invalidLanguage"})"),
       R"({"err":{"code":"unauthorized"}})"},
      {update, json_answer(401, R"({"code":"invalidLanguage"})"),
       R"({"err":{"code":"unauthorized"}})"},
      {list, json_answer(426, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {update, json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {update, json_answer(400, R"({"code":"invalidLanguage"})"),
       R"({"err":{"code":"invalidLanguage"}})"},
      {list, json_answer(400, R"({"code":"invalidLanguage"})"),
       status_failure("languagesFetchFailed",
                      R"(HTTP 400 Bad Request: {"code":"invalidLanguage"})")},
      {update, text_answer(502, "bad gateway"),
       status_failure("languageUpdateFailed", "HTTP 502 Bad Gateway: bad gateway")},
      {update, ScriptedAnswer{.status = 204}, decode_failure_prefix("languageUpdateFailed"), true},
      {update, json_answer(200, R"({"language":null})"),
       decode_failure_prefix("languageUpdateFailed"), true},
      {update, json_answer(200, R"({"language":"pt","updatedAt":"today"})"),
       R"({"ok":{"language":"pt"}})"},
      {list, ScriptedAnswer{.status = 200, .body = R"({"languages":[]})", .cut_body_short = true},
       status_failure("languagesFetchFailed",
                      "error reading response body: Transferred a partial file")},
      {update,
       ScriptedAnswer{.status = 200, .body = R"({"language":"pt"})", .cut_body_short = true},
       status_failure("languageUpdateFailed",
                      "language may have been changed, but its response could not be read: "
                      "error reading response body: Transferred a partial file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.answer.status) + " " +
                 c.answer.body);
    FakeService fake;
    const bool is_list = std::string(c.command) == list;
    // The command name picks both method and path, so each case names only the command and its
    // scripted answer.
    fake.on(is_list ? "GET" : "PUT", is_list ? "/languages" : "/me/language", c.answer);
    const std::string line =
        answer_line(c.command, is_list ? list_args(fake) : update_args(fake, "pt"));
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

TEST(LanguagesTest, ListGoesWithoutCredentialAndUpdateSendsTheCodeUnchanged) {
  FakeService fake;
  fake.on("GET", "/languages", json_answer(200, R"({"languages":[]})"));
  fake.on("PUT", "/me/language", json_answer(400, R"({"code":"invalidLanguage"})"));
  // An apiKey is passed to the list on purpose; the checks show it is not sent.
  const nlohmann::ordered_json list = {{"serverUrl", fake.url() + "//"}, {"apiKey", "ignored"}};
  const nlohmann::ordered_json update = {
      {"serverUrl", fake.url() + "/"}, {"apiKey", "key"}, {"language", " xx-never-listed "}};
  EXPECT_EQ(answer_line("list_languages", list), R"({"ok":[]})");
  EXPECT_EQ(answer_line("update_language", update), R"({"err":{"code":"invalidLanguage"}})");

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].raw_path, "/languages");
  EXPECT_FALSE(requests[0].has_header("Authorization"));
  EXPECT_EQ(requests[0].header("User-Agent"), "varaza/1.3.0 (linux; x86_64; 4880903)");
  EXPECT_EQ(requests[0].header("X-Varaza-App-Version"), "1.3.0");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].raw_path, "/me/language");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer key");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"language":" xx-never-listed "})");
}

TEST(LanguagesTest, UnusableAddressSendsNothing) {
  // A lone slash is refused just like an empty address.
  for (const char* server_url : {"", "/"}) {
    SCOPED_TRACE(server_url);
    auto outcome =
        testing::invoke("list_languages", nlohmann::json{{"serverUrl", server_url}}.dump());
    ASSERT_FALSE(outcome.fulfilled);
    EXPECT_EQ(outcome.answer["code"], "languagesFetchFailed");
    EXPECT_FALSE(outcome.answer["detail"].get<std::string>().empty());
  }
}

}  // namespace
}  // namespace varaza
