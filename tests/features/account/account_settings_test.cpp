/*
 * Drives the get_account_settings and update_notification_email commands against a FakeService
 * scripted for /me and checks the single answer line each prints. Each case builds its own fake,
 * registers one scripted answer for a method and path, passes the fake's url as serverUrl, and
 * compares the line whole or by its start through answer_matches. The tests pin down how strictly
 * the read decodes its answer, which error codes each command recognises, what the update answers
 * with, what the requests carry, and that bad addresses or arguments fail before any request
 * reaches the fake.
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

// Arguments for the read: only the address and the credential.
nlohmann::ordered_json settings_args(const FakeService& fake) {
  return {{"serverUrl", fake.url()}, {"apiKey", "key"}};
}

// These arguments differ from the read's only by the address to set, and the error table picks
// between the two helpers by command name.
nlohmann::ordered_json update_args(const FakeService& fake, const std::string& address) {
  return {{"serverUrl", fake.url()}, {"apiKey", "key"}, {"notificationEmail", address}};
}

TEST(AccountSettingsTest, AccountAnswerIsReadStrictlyAndWrittenInFull) {
  // Accepted answers are rewritten in one fixed key order with totalPhotoLimit before
  // totalPhotosUsed, so every accepted case shares this start whatever order or extra keys its
  // body had.
  const std::string accepted_prefix =
      R"({"ok":{"email":"a@b.c","notificationEmail":"n@b.c","language":"fr","totalPhotoLimit":)";
  struct Case {
    const char* label;
    std::string body;
    std::string expected;  // the whole answer line, or its start when `prefix`
    bool prefix = false;
  };
  // The object is left open so each case can append the numeric fields or other keys and close it
  // itself.
  const std::string head = R"({"email":"a@b.c","notificationEmail":"n@b.c","language":"fr")";
  const std::string failed = decode_failure_prefix("accountSettingsFetchFailed");
  // The cases set the decoding rules: totalPhotosUsed must be a plain non-negative integer that
  // fits in 32 bits (4294967295 passes, 4294967296 fails, and 1.0 or 1e2 fail although they are
  // whole). totalPhotoLimit may be absent or null and then answers null. Unknown keys are dropped
  // even when repeated, but a repeated known key, a null or non-string text field, a key in
  // another case, or text after the closing brace fails.
  const Case cases[] = {
      {"known limit", head + R"(,"totalPhotoLimit":500,"totalPhotosUsed":12})",
       accepted_prefix + R"(500,"totalPhotosUsed":12}})"},
      {"limit zero", head + R"(,"totalPhotoLimit":0,"totalPhotosUsed":0})",
       accepted_prefix + R"(0,"totalPhotosUsed":0}})"},
      {"limit missing", head + R"(,"totalPhotosUsed":4294967295})",
       accepted_prefix + R"(null,"totalPhotosUsed":4294967295}})"},
      {"limit null", head + R"(,"totalPhotoLimit":null,"totalPhotosUsed":1})",
       accepted_prefix + R"(null,"totalPhotosUsed":1}})"},
      {"further keys of any type dropped, in any place",
       R"({"plan":{"tier":[1,{"x":null}]},"plan":true,)" + head.substr(1) +
           R"(,"totalPhotosUsed":1,"extra":"y"})",
       accepted_prefix + R"(null,"totalPhotosUsed":1}})"},
      {"trailing line feed", head + R"(,"totalPhotosUsed":1})" + "\n",
       accepted_prefix + R"(null,"totalPhotosUsed":1}})"},
      {"used missing", head + "}", failed, true},
      {"used negative", head + R"(,"totalPhotosUsed":-1})", failed, true},
      {"used fractional", head + R"(,"totalPhotosUsed":1.5})", failed, true},
      {"used written as 1.0", head + R"(,"totalPhotosUsed":1.0})", failed, true},
      {"used in exponent form", head + R"(,"totalPhotosUsed":1e2})", failed, true},
      {"used above 32 bits", head + R"(,"totalPhotosUsed":4294967296})", failed, true},
      {"limit above 32 bits", head + R"(,"totalPhotoLimit":4294967296,"totalPhotosUsed":1})",
       failed, true},
      {"duplicate key", head + R"(,"email":"x@y.z","totalPhotosUsed":1})", failed, true},
      {"text field null",
       R"({"email":null,"notificationEmail":"n","language":"fr","totalPhotosUsed":1})", failed,
       true},
      {"language not a string",
       R"({"email":"e","notificationEmail":"n","language":7,"totalPhotosUsed":1})", failed, true},
      {"key in another case",
       R"({"Email":"e","notificationEmail":"n","language":"fr","totalPhotosUsed":1})", failed,
       true},
      {"text after the object", head + R"(,"totalPhotosUsed":1} x)", failed, true},
      {"204 with an empty body", "", failed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh fake per case keeps one case's scripted answer and recorded requests out of the
    // next.
    FakeService fake;
    ScriptedAnswer answer = json_answer(200, c.body);
    // An empty body stands for a 204 with no content, not a 200 with an empty body, and that is
    // how the last case reaches the decode failure.
    if (c.body.empty()) answer = {.status = 204};
    fake.on("GET", "/me", answer);
    const std::string line = answer_line("get_account_settings", settings_args(fake));
    // The line is printed on failure because refused cases compare only its start.
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

// A 401 maps to unauthorized whatever code its body holds, and appUpdateRequired under 403 is
// recognised by both commands. invalidNotificationEmail is recognised only by the update and only
// when spelled exactly, so the read, or a code in another case, falls back to a status failure
// quoting the status line and the body.
TEST(AccountSettingsTest, ErrorAnswersAreClassifiedWithEachCallsOwnTable) {
  struct Case {
    const char* command;
    const char* method;
    ScriptedAnswer answer;
    std::string expected;  // the whole answer line, or its start when `prefix`
    bool prefix = false;
  };
  const char* get = "get_account_settings";
  const char* update = "update_notification_email";
  // A 204 leaves the update nothing to decode, and a body cut short is a read failure for both
  // commands; only the update's detail warns that the address may already have changed.
  const Case cases[] = {
      {get, "GET", json_answer(401, R"({"code":"invalidNotificationEmail"})"),
       R"({"err":{"code":"unauthorized"}})"},
      {update, "PUT", json_answer(401, R"({"code":"invalidNotificationEmail"})"),
       R"({"err":{"code":"unauthorized"}})"},
      {get, "GET", json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {update, "PUT", json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {update, "PUT", json_answer(400, R"({"code":"invalidNotificationEmail"})"),
       R"({"err":{"code":"invalidNotificationEmail"}})"},
      {get, "GET", json_answer(400, R"({"code":"invalidNotificationEmail"})"),
       status_failure("accountSettingsFetchFailed",
                      R"(HTTP 400 Bad Request: {"code":"invalidNotificationEmail"})")},
      {update, "PUT", json_answer(400, R"({"code":"InvalidNotificationEmail"})"),
       status_failure("notificationEmailUpdateFailed",
                      R"(HTTP 400 Bad Request: {"code":"InvalidNotificationEmail"})")},
      {update, "PUT", json_answer(422, R"({"message":"no code"})"),
       status_failure("notificationEmailUpdateFailed",
                      R"(HTTP 422 Unprocessable Entity: {"message":"no code"})")},
      {get, "GET", text_answer(500, "service down"),
       status_failure("accountSettingsFetchFailed",
                      "HTTP 500 Internal Server Error: service down")},
      {update, "PUT", ScriptedAnswer{.status = 204},
       decode_failure_prefix("notificationEmailUpdateFailed"), true},
      {get, "GET",
       ScriptedAnswer{.status = 200, .body = R"({"email":"a"})", .cut_body_short = true},
       status_failure("accountSettingsFetchFailed",
                      "error reading response body: Transferred a partial file")},
      {update, "PUT",
       ScriptedAnswer{.status = 200, .body = R"({"email":"a"})", .cut_body_short = true},
       status_failure("notificationEmailUpdateFailed",
                      "notification e-mail may have been changed, but its response could not be "
                      "read: error reading response body: Transferred a partial file")},
  };
  for (const Case& c : cases) {
    // The trace names command, status and body, since the cases carry no label.
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.answer.status) + " " +
                 c.answer.body);
    FakeService fake;
    fake.on(c.method, "/me", c.answer);
    // Compares the command's text rather than its pointer to choose the matching arguments.
    const auto args =
        std::string(c.command) == get ? settings_args(fake) : update_args(fake, "n@b.c");
    const std::string line = answer_line(c.command, args);
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

TEST(AccountSettingsTest, UpdateAnswersTheStoredAddresses) {
  FakeService fake;
  fake.on("PUT", "/me",
          json_answer(200, R"({"notificationEmail":"N@B.C","id":3,"email":"a@b.c"})"));
  EXPECT_EQ(answer_line("update_notification_email", update_args(fake, "n@b.c")),
            R"({"ok":{"email":"a@b.c","notificationEmail":"N@B.C"}})");
}

TEST(AccountSettingsTest, RequestsCarryTheArgumentsUnchanged) {
  FakeService fake;
  fake.on("GET", "/me",
          json_answer(
              200, R"({"email":"e","notificationEmail":"n","language":"en","totalPhotosUsed":0})"));
  fake.on("PUT", "/me", json_answer(200, R"({"email":"e","notificationEmail":""})"));
  // Trailing slashes on serverUrl and spaces in apiKey; the checks below show the slashes gone
  // from the path and the key sent exactly as given.
  const nlohmann::ordered_json get_args = {{"serverUrl", fake.url() + "///"}, {"apiKey", " key "}};
  const nlohmann::ordered_json put_args = {
      {"serverUrl", fake.url() + "/"}, {"apiKey", ""}, {"notificationEmail", ""}};
  ASSERT_TRUE(answer_line("get_account_settings", get_args).starts_with(R"({"ok":)"));
  ASSERT_TRUE(answer_line("update_notification_email", put_args).starts_with(R"({"ok":)"));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].raw_path, "/me");
  // Two spaces: the one after Bearer and the key's own leading one.
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer  key ");
  EXPECT_EQ(requests[0].header("X-Varaza-App-Version"), "1.3.0");
  EXPECT_EQ(requests[0].header("User-Agent"), "varaza/1.3.0 (linux; x86_64; 4880903)");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].raw_path, "/me");
  // An empty key still produces the Bearer prefix with its space.
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer ");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  // The body holds only the new address, even when it is empty.
  EXPECT_EQ(requests[1].body, R"({"notificationEmail":""})");
}

TEST(AccountSettingsTest, UnusableAddressSendsNothing) {
  // No fake exists here, so each address has to be refused without anything to connect to.
  for (const char* server_url : {"", "///", "not an address"}) {
    SCOPED_TRACE(server_url);
    const nlohmann::ordered_json args = {{"serverUrl", server_url}, {"apiKey", "key"}};
    // invoke exposes whether the command was fulfilled and gives its answer as JSON, which these
    // checks need instead of a printed line.
    auto outcome = testing::invoke("get_account_settings", args.dump());
    ASSERT_FALSE(outcome.fulfilled);
    EXPECT_EQ(outcome.answer["code"], "accountSettingsFetchFailed");
    // Only the presence of a detail is required; its wording is not pinned.
    EXPECT_FALSE(outcome.answer["detail"].get<std::string>().empty());
  }
}

TEST(AccountSettingsTest, ArgumentsAreRefusedBeforeAnyRequest) {
  FakeService fake;
  const nlohmann::ordered_json args = {
      {"serverUrl", fake.url()}, {"apiKey", nullptr}, {"notificationEmail", "n@b.c"}};
  // A null apiKey is refused with a plain string answer instead of a coded error object, and the
  // fake records no request.
  auto outcome = testing::invoke("update_notification_email", args.dump());
  EXPECT_FALSE(outcome.fulfilled);
  EXPECT_TRUE(outcome.answer.is_string());
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace varaza
