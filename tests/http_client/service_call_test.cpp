// One call to the service from its arguments to its result or AppError, the way every
// command makes it, against the fake service.
#include <gtest/gtest.h>

#include "http_client/service_call.hpp"
#include "support/fake_service.hpp"

namespace varaza::http {
namespace {

using testing::FakeService;
using testing::json_answer;
using testing::ScriptedAnswer;

struct Gallery {
  std::string id;
  static auto json_fields() { return std::tuple{json::field("id", &Gallery::id)}; }
};

const KnownCode kLanguageCodes[] = {{"invalidLanguage", AppError(ErrorCode::invalidLanguage)}};

AppError fallback(std::string detail) {
  return AppError::with_detail(ErrorCode::galleriesFetchFailed, std::move(detail));
}

// GET <serverUrl>/galleries[/<id>] with the key, read as a Gallery, through Service as a
// command makes the call.
Result<Gallery> fetch_gallery(const std::string& server_url, const std::string& api_key,
                              const std::optional<std::string>& id,
                              std::span<const KnownCode> known_codes) {
  std::vector<PathPiece> path{std::string_view("/galleries")};
  if (id) path.insert(path.end(), {std::string_view("/"), Id{*id}});
  return Service(server_url, api_key, fallback)
      .fetch<Gallery>({.method = "GET", .path = std::move(path), .known_codes = known_codes});
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string utf16be(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += {'\0', c};
  return out;
}

const std::string kHtml = "<html>" + repeated("0123456789", 99) + "</>";  // 1,000 characters

struct EdgeCase {
  std::string name;
  std::string server_url;  // "{service}" stands for the fake service's address
  std::string api_key = "key";
  std::optional<std::string> id;
  std::string path;  // where the answer is scripted; "" when nothing may be sent
  ScriptedAnswer answer;
  std::span<const KnownCode> known_codes = {};
  std::optional<std::string> gallery_id;  // the success expected, or else:
  ErrorCode code = ErrorCode::galleriesFetchFailed;
  std::string detail;
  bool detail_is_prefix = false;
};

std::vector<EdgeCase> edge_cases() {
  const ScriptedAnswer ok = json_answer(200, R"({"id":"g1"})");
  return {
      {.name = "every trailing slash goes",
       .server_url = "{service}///",
       .path = "/galleries",
       .answer = ok,
       .gallery_id = "g1"},
      {.name = "a blank after a slash stays",
       .server_url = "{service}/ ",
       .path = "/%20/galleries",
       .answer = ok,
       .gallery_id = "g1"},
      {.name = "an empty address is refused",
       .server_url = "",
       .detail = R"(error building request: "/galleries" is not an absolute http or https URL)",
       .detail_is_prefix = true},
      {.name = "a line break in the key is refused",
       .server_url = "{service}",
       .api_key = "key\r\nX-Admin: yes",
       .detail = "error building request: the API key cannot be sent as a header value",
       .detail_is_prefix = true},
      {.name = "an empty key sends the scheme word alone",
       .server_url = "{service}",
       .api_key = "",
       .path = "/galleries",
       .answer = ok,
       .gallery_id = "g1"},
      {.name = "an id with / and ? stays one segment",
       .server_url = "{service}",
       .id = "a/b?c=d",
       .path = "/galleries/a%2Fb%3Fc%3Dd",
       .answer = ok,
       .gallery_id = "g1"},
      {.name = "an empty id is refused",
       .server_url = "{service}",
       .id = "",
       .detail = "error building request: the id is empty"},
      {.name = "a dot-dot id is refused",
       .server_url = "{service}",
       .id = "..",
       .detail = R"(error building request: the id ".." cannot stand as a path segment)"},
      {.name = "401 wins over a known code",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(401, R"({"code":"invalidLanguage"})"),
       .known_codes = kLanguageCodes,
       .code = ErrorCode::unauthorized},
      {.name = "appUpdateRequired for every caller",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(403, R"({"code":"appUpdateRequired"})"),
       .code = ErrorCode::appUpdateRequired},
      {.name = "a known code",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(400, R"({"code":"invalidLanguage"})"),
       .known_codes = kLanguageCodes,
       .code = ErrorCode::invalidLanguage},
      {.name = "a code unknown to an empty table",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(400, R"({"code":"invalidLanguage"})"),
       .detail = R"(HTTP 400 Bad Request: {"code":"invalidLanguage"})"},
      {.name = "a code differing in case",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(400, R"({"code":"InvalidLanguage"})"),
       .known_codes = kLanguageCodes,
       .detail = R"(HTTP 400 Bad Request: {"code":"InvalidLanguage"})"},
      {.name = "a code given twice is unreadable",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(400, R"({"code":"invalidLanguage","code":"invalidLanguage"})"),
       .known_codes = kLanguageCodes,
       .detail = R"(HTTP 400 Bad Request: {"code":"invalidLanguage","code":"invalidLanguage"})"},
      {.name = "1,000 characters of HTML give the first 300",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 500, .headers = {{"Content-Type", "text/html"}}, .body = kHtml},
       .detail = "HTTP 500 Internal Server Error: " + kHtml.substr(0, 300)},
      {.name = "300 two-byte characters are kept whole",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 502, .body = repeated("\xC3\xA9", 300) + "!"},
       .detail = "HTTP 502 Bad Gateway: " + repeated("\xC3\xA9", 300)},
      {.name = "404 with an empty body",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 404},
       .detail = "HTTP 404 Not Found: "},
      {.name = "an error body whose coding cannot be undone keeps its status",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 400,
                  .headers = {{"Content-Encoding", "gzip"}},
                  .body = R"({"code":"invalidLanguage"})"},
       .known_codes = kLanguageCodes,
       .detail = R"(HTTP 400 Bad Request: error reading response body: its content coding "gzip" )"
                 R"(cannot be decoded)"},
      {.name = "a status without a reason phrase",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 599, .body = "busy"},
       .detail = "HTTP 599 <unknown status code>: busy"},
      {.name = "an error body decoded by its charset",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 409,
                  .headers = {{"Content-Type", "application/json; charset=utf-16be"}},
                  .body = utf16be(R"({"code":"invalidLanguage"})")},
       .known_codes = kLanguageCodes,
       .code = ErrorCode::invalidLanguage},
      {.name = "a 2xx that is not the record",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(200, R"({"name":"g1"})"),
       .detail = "error decoding response body: ",
       .detail_is_prefix = true},
      {.name = "a 2xx record is UTF-8 JSON: a byte-order mark is not",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(200, "\xEF\xBB\xBF{\"id\":\"g1\"}"),
       .detail = "error decoding response body: ",
       .detail_is_prefix = true},
      {.name = "a 2xx record is UTF-8 JSON: an invalid sequence is not",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = json_answer(200, "{\"id\":\"g\xFF\"}"),
       .detail = "error decoding response body: ",
       .detail_is_prefix = true},
      {.name = "a 2xx cut short",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.status = 200, .body = R"({"id":"g1"})", .cut_body_short = true},
       .detail = "error reading response body: Transferred a partial file"},
      {.name = "no answer at all",
       .server_url = "{service}",
       .path = "/galleries",
       .answer = {.close_without_answer = true},
       .detail = "error sending request: Server returned nothing (no headers, no data)"},
  };
}

TEST(ServiceCall, EdgeCases) {
  for (const EdgeCase& c : edge_cases()) {
    SCOPED_TRACE(c.name);
    FakeService service;
    if (!c.path.empty()) service.on("GET", c.path, c.answer);
    std::string server_url = c.server_url;
    if (auto at = server_url.find("{service}"); at != std::string::npos) {
      server_url.replace(at, 9, service.url());
    }

    auto result = fetch_gallery(server_url, c.api_key, c.id, c.known_codes);

    auto requests = service.requests();
    if (c.path.empty()) {
      EXPECT_TRUE(requests.empty()) << "nothing may be sent";
    } else {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].raw_path, c.path);
      EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + c.api_key);
    }
    if (c.gallery_id) {
      ASSERT_TRUE(result) << result.error().to_json_text();
      EXPECT_EQ(result->id, *c.gallery_id);
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code_name(), shape_of(c.code).code);
    if (c.detail_is_prefix) {
      EXPECT_TRUE(result.error().detail().starts_with(c.detail)) << result.error().detail();
    } else {
      EXPECT_EQ(result.error().detail(), c.detail);
    }
  }
}

// What the service took (answered 303) is not sent again by a call that retries: not after
// an error status at the new address, nor after a failure to reach it. What follows is never
// judged as a first answer: its status alone, and a 401 is no refused key.
TEST(ServiceCall, ARetryEndsOnceTheServiceTookTheRequest) {
  const std::string gone_url = testing::closed_address();
  int announced = 0;
  const RetryPolicy retry{.attempts = 3,
                          .retryable = [](long) { return true; },
                          .spacing = std::chrono::milliseconds(0),
                          .announce = [&](int) { ++announced; }};
  struct Case {
    std::string location;
    std::string detail;
    std::optional<std::string> key = "k";
  } cases[] = {
      {"/answer", "HTTP 500 Internal Server Error"},
      {"/refused", "HTTP 401 Unauthorized"},
      {gone_url + "/answer", "error sending request: Couldn't connect to server", std::nullopt},
      {gone_url + "/answer",
       "error sending request: a 303 answer sends the request to " + gone_url +
           "/answer, another address: the key is sent only to the service's address, so nothing "
           "more is sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    FakeService service;
    service.on("POST", "/galleries",
               ScriptedAnswer{.status = 303, .headers = {{"Location", c.location}}});
    service.on("GET", "/answer", ScriptedAnswer{.status = 500});
    service.on("GET", "/refused", ScriptedAnswer{.status = 401});
    auto result =
        Service(service.url(), c.key, fallback)
            .send({.method = "POST", .path = {"/galleries"}, .json = "{}", .retry = &retry});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().detail(), c.detail);
    EXPECT_EQ(service.requests().front().method, "POST");
    EXPECT_EQ(service.requests().size(), c.location.starts_with("/") ? 2u : 1u);
  }
  EXPECT_EQ(announced, 0);
}

// A request whose answer is not read is done at a 303, and nothing more is sent.
TEST(ServiceCall, ARequestCarriedOutAtASeeOtherIsDone) {
  FakeService service;
  service.on("DELETE", "/galleries/g1",
             ScriptedAnswer{.status = 303, .headers = {{"Location", "/galleries"}}});
  auto result = Service(service.url(), "k", fallback)
                    .carry_out({.method = "DELETE", .path = {"/galleries/", Id{"g1"}}});
  EXPECT_TRUE(result) << result.error().to_json_text();
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST(ServiceCall, TableEntriesAreCopiedNotUsedUp) {
  const KnownCode table[] = {
      {"gone", AppError::with_detail(ErrorCode::galleryDeleteFailed, "kept in the table")}};
  for (int call = 0; call < 2; ++call) {
    AppError error = classify_known_error(410, R"({"code":"gone"})", table, fallback);
    EXPECT_EQ(error.to_json_text(), table[0].error.to_json_text());
  }
  EXPECT_EQ(table[0].error.detail(), "kept in the table");
}

TEST(ErrorBody, ReadsOnlyExactlyOneObjectWithATextCode) {
  struct Case {
    std::string text;
    bool readable;
    std::optional<std::string> code;
  } cases[] = {
      {R"({"code":"a"})", true, "a"},
      {" \t\r\n{\"code\":\"a\"}\n ", true, "a"},
      {R"({"other":[1,{"code":2}],"code":"a","other":null})", true, "a"},
      {R"({"code":null})", true, std::nullopt},
      {R"({})", true, std::nullopt},
      {R"({"code":1})", false, {}},
      {R"({"code":["a"]})", false, {}},
      {R"({"code":"a","code":"a"})", false, {}},
      {R"(["a"])", false, {}},
      {R"("a")", false, {}},
      {R"({"code":"a"} {})", false, {}},
      {"", false, {}},
      {"<html>", false, {}},
  };
  for (const Case& c : cases) {
    auto body = ErrorBody::parse(c.text);
    ASSERT_EQ(body.has_value(), c.readable) << c.text;
    if (body) {
      EXPECT_EQ(body->code, c.code) << c.text;
    }
  }
}

TEST(ReasonPhrase, OwnTableNotTheServers) {
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(429), "Too Many Requests");
  EXPECT_EQ(reason_phrase(103), "Early Hints");
  EXPECT_EQ(reason_phrase(299), "<unknown status code>");
  // The fake service's status line says "Scripted"; the detail must not.
  FakeService service;
  service.on("GET", "/galleries", ScriptedAnswer{.status = 418});
  auto result = fetch_gallery(service.url(), "k", std::nullopt, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().detail(), "HTTP 418 I'm a teapot: ");
}

}  // namespace
}  // namespace varaza::http
