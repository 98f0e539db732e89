/*
 * Checks list_galleries: the shape of its single GET request, the strict decoding of the galleries
 * body, and how error statuses are classified. gallery builds a service object with every required
 * key. answered builds the expected output object, whose key order is fixed, with the optional
 * members in the middle. Each case runs against a fresh FakeService. answer_matches compares the
 * whole line, or only its start when prefix is set, as for failures built by
 * decode_failure_prefix.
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

nlohmann::ordered_json list_args(const std::string& server_url) {
  return {{"serverUrl", server_url}, {"apiKey", "key"}};
}

// A gallery object with every required key, then `more` members.
std::string gallery(const std::string& id, const std::string& more = "") {
  // `more` is inserted before the closing brace, so it must begin with a comma, as in
  // gallery("g1", ",\"lockedAt\":null").
  return R"({"id":")" + id +
         R"(","name":"Wedding","accessToken":"tok","createdAt":"2024-05-01T10:00:00Z",)"
         R"("photoCount":3,"selectedCount":1,"style":"classic")" +
         more + "}";
}

std::string list_of(const std::string& galleries) { return R"({"galleries":[)" + galleries + "]}"; }

// The answer for gallery(id) with the given middle members (annotatedCount to lockedAt).
std::string answered(const std::string& id, const std::string& middle) {
  // The output keeps this order whatever the input order, as the reordered case shows.
  return R"({"id":")" + id +
         R"(","name":"Wedding","accessToken":"tok","createdAt":"2024-05-01T10:00:00Z",)"
         R"("photoCount":3,"selectedCount":1,)" +
         middle + R"(,"style":"classic"})";
}

// An absent annotatedCount answers 0 and the other optionals answer null, yet an explicit
// annotatedCount null fails decoding.
const std::string no_optionals =
    R"("annotatedCount":0,"clientReference":null,"targetSelectionCount":null,"lockedAt":null)";

// The cases fix the rules. Unknown keys are skipped, even when repeated, while a repeated known
// key fails. photoCount accepts up to 2^64 - 1 and targetSelectionCount up to 2^32 - 1. Negative
// counts and 1.0 fail. Empty strings pass. Unknown top-level members and a trailing newline are
// fine, but trailing text fails. Order and duplicate ids are kept.
TEST(GalleryListTest, ListIsReadStrictlyAndAnsweredInTheServicesOrder) {
  struct Case {
    const char* label;
    std::string body;
    std::string expected;  // the whole answer line, or its start when `prefix`
    bool prefix = false;
  };
  const std::string failed = decode_failure_prefix("galleriesFetchFailed");
  const Case cases[] = {
      {"empty list", R"({"galleries":[]})", R"({"ok":[]})"},
      {"no optional values", list_of(gallery("g1")),
       R"({"ok":[)" + answered("g1", no_optionals) + "]}"},
      {"optional values null",
       list_of(
           gallery("g1", R"(,"clientReference":null,"targetSelectionCount":null,"lockedAt":null)")),
       R"({"ok":[)" + answered("g1", no_optionals) + "]}"},
      {"every value given, keys in another order",
       R"({"galleries":[{"style":"dark","lockedAt":"2024-06-01","targetSelectionCount":4294967295,)"
       R"("clientReference":"Smith","annotatedCount":2,"selectedCount":0,)"
       R"("photoCount":18446744073709551615,"createdAt":"yesterday","accessToken":"t","name":"","id":""}]})",
       R"({"ok":[{"id":"","name":"","accessToken":"t","createdAt":"yesterday",)"
       R"("photoCount":18446744073709551615,"selectedCount":0,"annotatedCount":2,"clientReference":"Smith",)"
       R"("targetSelectionCount":4294967295,"lockedAt":"2024-06-01","style":"dark"}]})"},
      {"order and duplicate ids kept, unknown keys skipped even repeated",
       R"({"next":null,"galleries":[)" + gallery("b", R"(,"cover":{"a":[1]},"cover":2)") + "," +
           gallery("a") + "," + gallery("b") + R"(],"total":3})" + "\n",
       R"({"ok":[)" + answered("b", no_optionals) + "," + answered("a", no_optionals) + "," +
           answered("b", no_optionals) + "]}"},
      {"annotatedCount null", list_of(gallery("g1", R"(,"annotatedCount":null)")), failed, true},
      {"style missing in one of two",
       list_of(
           gallery("g1") +
           R"(,{"id":"g2","name":"n","accessToken":"t","createdAt":"c","photoCount":1,"selectedCount":0})"),
       failed, true},
      {"createdAt missing",
       list_of(
           R"({"id":"g","name":"n","accessToken":"t","photoCount":1,"selectedCount":0,"style":"s"})"),
       failed, true},
      {"selectedCount missing",
       list_of(
           R"({"id":"g","name":"n","accessToken":"t","createdAt":"c","photoCount":1,"style":"s"})"),
       failed, true},
      {"id given twice", list_of(gallery("g1", R"(,"id":"g2")")), failed, true},
      {"photoCount minus one",
       list_of(
           R"({"id":"g","name":"n","accessToken":"t","createdAt":"c","photoCount":-1,"selectedCount":0,"style":"s"})"),
       failed, true},
      {"photoCount written as 1.0",
       list_of(
           R"({"id":"g","name":"n","accessToken":"t","createdAt":"c","photoCount":1.0,"selectedCount":0,"style":"s"})"),
       failed, true},
      {"targetSelectionCount above 32 bits",
       list_of(gallery("g1", R"(,"targetSelectionCount":4294967296)")), failed, true},
      {"lockedAt not a string", list_of(gallery("g1", R"(,"lockedAt":true)")), failed, true},
      {"name null",
       list_of(
           R"({"id":"g","name":null,"accessToken":"t","createdAt":"c","photoCount":1,"selectedCount":0,"style":"s"})"),
       failed, true},
      {"text after the object", list_of(gallery("g1")) + " []", failed, true},
      {"galleries missing", R"({"items":[]})", failed, true},
      {"galleries null", R"({"galleries":null})", failed, true},
      {"galleries given twice", R"({"galleries":[],"galleries":[]})", failed, true},
      {"bare array", "[" + gallery("g1") + "]", failed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeService fake;
    fake.on("GET", "/galleries", json_answer(200, c.body));
    const std::string line = answer_line("list_galleries", list_args(fake.url()));
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

// 204 carries no body, so unlike the gallery actions it fails decoding. The 500 case shows a
// body's newline kept verbatim in the detail.
TEST(GalleryListTest, ErrorAnswersAreClassified) {
  struct Case {
    ScriptedAnswer answer;
    std::string expected;
    bool prefix = false;
  };
  const Case cases[] = {
      {json_answer(401, R"({"code":"appUpdateRequired"})"), R"({"err":{"code":"unauthorized"}})"},
      {json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {json_answer(400, R"({"code":"invalidLanguage"})"),
       status_failure("galleriesFetchFailed",
                      R"(HTTP 400 Bad Request: {"code":"invalidLanguage"})")},
      {text_answer(500, "Internal error\nat line 3"),
       status_failure("galleriesFetchFailed",
                      "HTTP 500 Internal Server Error: Internal error\nat line 3")},
      {ScriptedAnswer{.status = 204}, decode_failure_prefix("galleriesFetchFailed"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.answer.status) + " " + c.answer.body);
    FakeService fake;
    fake.on("GET", "/galleries", c.answer);
    const std::string line = answer_line("list_galleries", list_args(fake.url()));
    EXPECT_TRUE(answer_matches(line, c.expected, c.prefix)) << line;
  }
}

TEST(GalleryListTest, RequestIsOneAuthorizedGet) {
  FakeService fake;
  fake.on("GET", "/galleries", json_answer(200, R"({"galleries":[]})"));
  // Three trailing slashes on the server URL still yield exactly "/galleries".
  ASSERT_EQ(answer_line("list_galleries", list_args(fake.url() + "///")), R"({"ok":[]})");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].raw_path, "/galleries");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer key");
  EXPECT_EQ(requests[0].header("User-Agent"), "varaza/1.3.0 (linux; x86_64; 4880903)");
  EXPECT_EQ(requests[0].header("X-Varaza-App-Version"), "1.3.0");
  EXPECT_EQ(requests[0].body, "");
}

}  // namespace
}  // namespace varaza
