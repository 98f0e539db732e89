// The client on the wire, against the fake service.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "http_client/http_client.hpp"
#include "http_client/test_timeouts.hpp"
#include "support/coded_fixtures.hpp"
#include "support/fake_service.hpp"

namespace varaza::http {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::FakeService;
using testing::json_answer;
using testing::RecordedRequest;
using testing::ScriptedAnswer;

// Expects exactly one recorded request. When there is none it returns an empty RecordedRequest, so
// the checks that follow fail without touching an empty vector.
RecordedRequest only_request(const FakeService& service) {
  auto requests = service.requests();
  EXPECT_EQ(requests.size(), 1u);
  return requests.empty() ? RecordedRequest{} : requests.front();
}

TEST(Client, SendsTheServiceHeadersAndReturnsTheAnswer) {
  FakeService service;
  // The service answers this method and path with the scripted status, body and headers.
  service.on("GET", "/me", json_answer(200, R"({"a":1})"));
  Client client = new_client();
  auto response = client.send({.method = "GET", .url = service.url() + "/me?x=1", .bearer = "k3y"});
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"a":1})");
  EXPECT_EQ(response->header("content-type"), "application/json");
  EXPECT_FALSE(response->body_error);

  const RecordedRequest sent = only_request(service);
  EXPECT_EQ(sent.method, "GET");
  // raw_path keeps the query string exactly as it was sent.
  EXPECT_EQ(sent.raw_path, "/me?x=1");
  EXPECT_EQ(sent.header("User-Agent"), "varaza/1.3.0 (linux; x86_64; 4880903)");
  EXPECT_EQ(sent.header("X-Varaza-App-Version"), "1.3.0");
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_EQ(sent.header("Authorization"), "Bearer k3y");
  // No Accept-Encoding is sent, so no compressed answer is asked for. A GET without a body gets no
  // Content-Type.
  EXPECT_FALSE(sent.has_header("Accept-Encoding"));
  EXPECT_FALSE(sent.has_header("Content-Type"));
}

// A body beyond the limit is not read on: the answer counts as one whose body could not
// be read, and says why.
TEST(Client, AnAnswerBodyBeyondTheLimitIsNotRead) {
  FakeService service;
  service.on("GET", "/fits", json_answer(200, std::string(1000, ' ')));
  service.on("GET", "/big", json_answer(200, std::string(1001, ' ')));
  // With a limit of 1000 bytes, a body of exactly 1000 is read and one of 1001 is not.
  Client client = new_client_with_body_limit(1000);
  auto fits = client.send({.method = "GET", .url = service.url() + "/fits"});
  ASSERT_TRUE(fits) << fits.error().text;
  EXPECT_FALSE(fits->body_error);
  EXPECT_EQ(fits->body.size(), 1000u);

  auto big = client.send({.method = "GET", .url = service.url() + "/big"});
  // A body that cannot be read still returns the answer with its status; the failure lands in
  // body_error rather than in the error of send.
  ASSERT_TRUE(big) << big.error().text;
  EXPECT_EQ(big->status, 200);
  EXPECT_EQ(big->body_error,
            "error reading response body: the answer's body is longer than 1000 bytes");
}

TEST(Client, JsonBodyGoesAtOnceWithItsContentType) {
  FakeService service;
  service.on("POST", "/galleries", json_answer(201, "{}"));
  // Large enough that a client waiting for "100 Continue" would stall.
  const std::string json = R"({"name":")" + std::string(2 << 20, 'x') + R"("})";
  Client client = new_client();
  auto response =
      client.send({.method = "POST", .url = service.url() + "/galleries", .json = json});
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 201);
  const RecordedRequest sent = only_request(service);
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.header("Content-Length"), std::to_string(json.size()));
  // No Expect header is sent, so the body follows the head without waiting for the service.
  EXPECT_FALSE(sent.has_header("Expect"));
  EXPECT_EQ(sent.body, json);
}

TEST(Client, BodylessMethodsSendWhatTheServiceExpects) {
  struct Case {
    std::string method;
    std::string content_length;  // "" when none may be sent
  };
  // PUT and POST without a body still send Content-Length: 0, while DELETE and GET send none.
  // header() returns "" for a header that is absent, which the empty expectations rely on.
  for (const Case& c : {Case{"PUT", "0"}, Case{"POST", "0"}, Case{"DELETE", ""}, Case{"GET", ""}}) {
    FakeService service;
    service.on(c.method, "/galleries/g", ScriptedAnswer{.status = 204});
    Client client = new_client();
    auto response = client.send({.method = c.method, .url = service.url() + "/galleries/g"});
    ASSERT_TRUE(response) << c.method << ": " << response.error().text;
    EXPECT_EQ(response->status, 204) << c.method;
    const RecordedRequest sent = only_request(service);
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.has_header("Content-Length"), !c.content_length.empty()) << c.method;
    EXPECT_EQ(sent.header("Content-Length"), c.content_length) << c.method;
    EXPECT_FALSE(sent.has_header("Content-Type")) << c.method;
  }
}

// The parts of a multipart body, each as its header lines and its content.
struct Part {
  std::string head;
  std::string content;
};
// Splits a body of the form "--B CRLF head CRLF CRLF content CRLF --B ... CRLF --B-- CRLF". For
// the body "--B\r\nH\r\n\r\nC\r\n--B--\r\n", the walk starts at 5, finds "\r\n--B" at 11, gives
// the head "H" and the content "C", and stops at the "--" found at 16. Content is cut only at CRLF
// followed by the exact boundary.
std::vector<Part> split_multipart(const std::string& body, const std::string& boundary) {
  std::vector<Part> parts;
  const std::string delimiter = "--" + boundary;
  EXPECT_TRUE(body.starts_with(delimiter + "\r\n"));
  EXPECT_TRUE(body.ends_with("\r\n" + delimiter + "--\r\n"));
  std::size_t at = delimiter.size() + 2;
  for (;;) {
    auto end = body.find("\r\n" + delimiter, at);
    if (end == std::string::npos) break;
    std::string piece = body.substr(at, end - at);
    auto blank = piece.find("\r\n\r\n");
    parts.push_back({piece.substr(0, blank), piece.substr(blank + 4)});
    // Skips the CRLF and the delimiter. A following "--" marks the closing delimiter; otherwise
    // the CRLF that ends the delimiter line is skipped.
    at = end + 2 + delimiter.size();
    if (body.compare(at, 2, "--") == 0) break;
    at += 2;
  }
  return parts;
}

TEST(Client, MultipartPartsCarryOnlyTheirDisposition) {
  FakeService service;
  service.on("POST", "/galleries/g/photos", json_answer(201, "{}"));
  // The s suffix keeps the embedded NUL. The content also holds CRLF and a line that looks like a
  // delimiter, which must survive as content.
  const std::string photo = "\xFF\xD8 photo \r\n--not-a-boundary\r\n\0 bytes"s;
  const std::vector<FormPart> form = {{"photos", "IMG 1.cr2.jpg", photo},
                                      {"thumbnails", "IMG 1.cr2.jpg", "thumb"}};
  Client client = new_client();
  std::set<std::string> boundaries;
  // Two sends let the test compare their boundaries. The set at the end must hold two distinct
  // ones.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto response =
        client.send({.method = "POST", .url = service.url() + "/galleries/g/photos", .form = form});
    ASSERT_TRUE(response) << response.error().text;
  }
  for (const RecordedRequest& sent : service.requests()) {
    const std::string type = sent.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    const std::string boundary = type.substr(prefix.size());
    boundaries.insert(boundary);
    EXPECT_FALSE(sent.has_header("Expect"));
    auto parts = split_multipart(sent.body, boundary);
    ASSERT_EQ(parts.size(), 2u);
    // The part head is Content-Disposition alone, with no Content-Type line.
    EXPECT_EQ(parts[0].head,
              R"(Content-Disposition: form-data; name="photos"; filename="IMG 1.cr2.jpg")");
    EXPECT_EQ(parts[0].content, photo);
    EXPECT_EQ(parts[1].head,
              R"(Content-Disposition: form-data; name="thumbnails"; filename="IMG 1.cr2.jpg")");
    EXPECT_EQ(parts[1].content, "thumb");
  }
  EXPECT_EQ(boundaries.size(), 2u) << "every request gets a boundary of its own";
}

TEST(Client, FileNamesCannotAddPartHeaders) {
  FakeService service;
  service.on("PUT", "/me/logo", ScriptedAnswer{.status = 204});
  Client client = new_client();
  auto response = client.send({.method = "PUT",
                               .url = service.url() + "/me/logo",
                               .form = {{"logo", "a\"b\r\nContent-Type: text/html.png", "x"}}});
  ASSERT_TRUE(response) << response.error().text;
  const RecordedRequest sent = only_request(service);
  // 30 is the length of "multipart/form-data; boundary=", so the rest is the boundary.
  const std::string boundary = sent.header("Content-Type").substr(30);
  auto parts = split_multipart(sent.body, boundary);
  ASSERT_EQ(parts.size(), 1u);
  // The quote, CR and LF in the file name come out as %22, %0D and %0A, so the injected header
  // stays inside the quoted filename.
  EXPECT_EQ(
      parts[0].head,
      R"(Content-Disposition: form-data; name="logo"; filename="a%22b%0D%0AContent-Type: text/html.png")");
}

// A redirect that keeps the method sends the form again, from its first byte.
TEST(Client, AFormFollowsARedirectWhole) {
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    FakeService service;
    service.on("PUT", "/old", ScriptedAnswer{.status = status, .headers = {{"Location", "/new"}}});
    service.on("PUT", "/new", ScriptedAnswer{.status = 204});
    // The form must be sent again from its first byte, so its source has to be read a second time
    // in full.
    const std::string logo(100'000, 'L');  // more than libcurl reads at once
    Client client = new_client();
    auto response = client.send(
        {.method = "PUT", .url = service.url() + "/old", .form = {{"logo", "logo.png", logo}}});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 204);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].raw_path, "/new");
    // The second body equals the first byte for byte, including the boundary, so the same
    // multipart body is replayed.
    EXPECT_EQ(requests[1].body, requests[0].body);
    const std::string boundary = requests[1].header("Content-Type").substr(30);
    const auto parts = split_multipart(requests[1].body, boundary);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, logo);
  }
}

// After a 301 or 302 a request goes again whole under its own method; after a 303 the
// service has carried it out: its answer is fetched with a GET of no body when the caller
// reads it, and nothing more is sent when it does not.
TEST(Client, ARedirectedRequestIsSentAgainOrItsAnswerFetched) {
  struct Call {
    std::string label;
    Request request;  // to /old
  };
  // reads_answer false marks calls whose answer body the caller does not read. The JSON calls
  // leave it at the Request default.
  const Call calls[] = {
      {"photo upload",
       {.method = "POST",
        .form = {{"photos", "a.jpg", std::string(100'000, 'P')}},
        .reads_answer = false}},
      {"logo", {.method = "PUT", .form = {{"logo", "logo.png", "png"}}, .reads_answer = false}},
      {"gallery creation", {.method = "POST", .json = R"({"name":"Wedding"})"}},
      {"bodyless unlock", {.method = "PUT", .reads_answer = false}},
      {"removal", {.method = "DELETE", .reads_answer = false}},
      {"account update", {.method = "PUT", .json = R"({"notificationEmail":null})"}},
  };
  for (const Call& call : calls) {
    for (const int status : {301, 302, 303}) {
      SCOPED_TRACE(call.label + " answered " + std::to_string(status));
      FakeService service;
      service.on(call.request.method, "/old",
                 ScriptedAnswer{.status = status, .headers = {{"Location", "/new"}}});
      // Both a same-method handler and a GET handler sit at /new. A 201 with "taken" means the
      // request was sent again, and a 200 with "fetched" means the answer was fetched by GET.
      service.on(call.request.method, "/new", json_answer(201, R"({"taken":true})"));
      service.on("GET", "/new", json_answer(200, R"({"fetched":true})"));
      Request request = call.request;
      request.url = service.url() + "/old";
      request.bearer = "k";
      Client client = new_client();
      auto response = client.send(request);
      ASSERT_TRUE(response) << response.error().text;
      // Only a 303 means the service carried out the request, so request_taken is true only then.
      EXPECT_EQ(response->request_taken, status == 303);
      EXPECT_FALSE(response->keyless_address);

      const auto requests = service.requests();
      // After a 303 that the caller does not read, the 303 itself is returned and nothing goes to
      // /new.
      if (status == 303 && !call.request.reads_answer) {
        EXPECT_EQ(requests.size(), 1u) << "nothing may follow a 303 the caller does not read";
        EXPECT_EQ(response->status, 303);
        continue;
      }
      ASSERT_EQ(requests.size(), 2u);
      const RecordedRequest& first = requests[0];
      const RecordedRequest& moved = requests[1];
      EXPECT_EQ(moved.raw_path, "/new");
      // The key follows a redirect that stays at the same scheme, host and port.
      EXPECT_EQ(moved.header("Authorization"), "Bearer k");
      if (status == 303) {
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, R"({"fetched":true})");
        EXPECT_EQ(moved.method, "GET");
        EXPECT_FALSE(moved.has_header("Content-Type"));
        EXPECT_FALSE(moved.has_header("Content-Length"));
        EXPECT_EQ(moved.body, "");
      } else {
        EXPECT_EQ(response->status, 201);
        EXPECT_EQ(response->body, R"({"taken":true})");
        EXPECT_EQ(moved.method, call.request.method);
        // After a 301 or 302 the second request carries the same Content-Type and Content-Length
        // as the first, or the same absence of them.
        EXPECT_EQ(moved.has_header("Content-Type"), first.has_header("Content-Type"));
        EXPECT_EQ(moved.header("Content-Type"), first.header("Content-Type"));
        EXPECT_EQ(moved.has_header("Content-Length"), first.has_header("Content-Length"));
        EXPECT_EQ(moved.header("Content-Length"), first.header("Content-Length"));
        EXPECT_TRUE(moved.body == first.body);  // a whole photo would fill the report
      }
    }
  }
}

// A request with the key ends at a move to another scheme, host or port, nothing sent there; one
// without a key goes on, and the answer from elsewhere says where the key was not sent.
TEST(Client, ARedirectTakesTheKeyToNoOtherOrigin) {
  for (const std::string method : {"GET", "POST"}) {
    for (const int status : {301, 303, 307}) {
      for (const std::optional<std::string>& key :
           {std::optional<std::string>("k"), std::optional<std::string>()}) {
        SCOPED_TRACE(method + " answered " + std::to_string(status) +
                     (key ? "" : " without a key"));
        // Two fake services listen on different ports, so a Location to other is a different
        // origin.
        FakeService service, other;
        service.on(
            method, "/old",
            ScriptedAnswer{.status = status, .headers = {{"Location", other.url() + "/new"}}});
        service.on("GET", "/back", ScriptedAnswer{.status = 200});
        other.on("POST", "/new", ScriptedAnswer{.status = 201});
        other.on("GET", "/new", ScriptedAnswer{.status = 200});
        Client client = new_client();
        Request request{.method = method, .url = service.url() + "/old", .bearer = key};
        if (method == "POST") request.json = "{}";
        auto response = client.send(request);
        if (key) {
          ASSERT_FALSE(response);
          EXPECT_EQ(response.error().text,
                    "error sending request: a " + std::to_string(status) +
                        " answer sends the request to " + other.url() +
                        "/new, another address: the key is sent only to the service's address, "
                        "so nothing more is sent");
          // A 303 to a POST counts as taken even though the client stops, while a GET is never
          // reported as taken.
          EXPECT_EQ(response.error().request_taken, method == "POST" && status == 303);
          EXPECT_TRUE(other.requests().empty());
          continue;
        }
        ASSERT_TRUE(response) << response.error().text;
        // A GET, or any method after a 303, reaches other as a GET and gets its 200. A POST after
        // a 301 or 307 is sent again as a POST and gets the 201.
        const bool read_elsewhere = method == "GET" || status == 303;
        EXPECT_EQ(response->status, read_elsewhere ? 200 : 201);
        // keyless_address names the address the answer came from without the key.
        EXPECT_EQ(response->keyless_address, other.url() + "/new");
        const RecordedRequest moved = only_request(other);
        EXPECT_EQ(moved.method, read_elsewhere ? "GET" : "POST");
        EXPECT_FALSE(moved.has_header("Authorization"));
      }
    }
  }
}

// Once a send that may follow elsewhere has gone to another address, the key stays off for the
// rest of it: that address chose where the request goes next, even when it names the first
// address again.
TEST(Client, TheKeyNeverComesBackOnceASendHasLeftTheFirstAddress) {
  struct Call {
    std::string label;
    Request request;
  };
  const Call calls[] = {
      {"media", {.method = "GET", .may_follow_elsewhere = true}},
      {"a form allowed elsewhere",
       {.method = "POST",
        .form = {{"photos", "a.jpg", "photo bytes"}},
        .reads_answer = false,
        .may_follow_elsewhere = true}},
  };
  for (const Call& call : calls) {
    for (const int status : {307, 308}) {
      SCOPED_TRACE(call.label + " answered " + std::to_string(status));
      FakeService service, other;
      const std::string method = call.request.method;
      // The chain goes service, other, then service again. Each hop uses 307 or 308, so the method
      // and body are kept throughout.
      service.on(method, "/galleries/g1",
                 ScriptedAnswer{.status = status, .headers = {{"Location", other.url() + "/hop"}}});
      other.on(method, "/hop",
               ScriptedAnswer{.status = status,
                              .headers = {{"Location", service.url() + "/galleries/g2"}}});
      service.on(method, "/galleries/g2", ScriptedAnswer{.status = 401});
      Request request = call.request;
      request.url = service.url() + "/galleries/g1";
      request.bearer = "k";
      Client client = new_client();
      auto response = client.send(request);
      ASSERT_TRUE(response) << response.error().text;
      EXPECT_EQ(response->status, 401);
      // The final 401 comes from the first service, yet it is still reported as keyless, because
      // the key was dropped at the hop to other.
      EXPECT_EQ(response->keyless_address, service.url() + "/galleries/g2");

      const auto at_first = service.requests();
      ASSERT_EQ(at_first.size(), 2u);
      EXPECT_EQ(at_first[0].header("Authorization"), "Bearer k");
      EXPECT_FALSE(only_request(other).has_header("Authorization"));
      const RecordedRequest& back = at_first[1];
      EXPECT_EQ(back.raw_path, "/galleries/g2");
      EXPECT_EQ(back.method, method);
      EXPECT_FALSE(back.has_header("Authorization"));
      EXPECT_EQ(back.body, at_first[0].body);
    }
  }
}

// A user name or password in an address never becomes a credential: a Location holding one is
// not followed, and libcurl gets the first address without it. No text shows them.
TEST(Client, NoUserNameOrPasswordInAnAddressIsSentOrShown) {
  FakeService service;
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  // The Location carries the user name "evil" and the password "pw" on the same host and port.
  service.on(
      "GET", "/old",
      ScriptedAnswer{.status = 307, .headers = {{"Location", "http://evil:pw@" + host + "/new"}}});
  service.on("GET", "/new", ScriptedAnswer{.status = 200});
  Client client = new_client();
  for (const std::optional<std::string>& key :
       {std::optional<std::string>("k"), std::optional<std::string>()}) {
    auto moved = client.send({.method = "GET", .url = service.url() + "/old", .bearer = key});
    ASSERT_FALSE(moved);
    // The error quotes the Location with its user name and password removed.
    EXPECT_EQ(moved.error().text, "error sending request: the Location \"http://" + host +
                                      "/new\" of a 307 answer holds a user name or password");
  }
  // A given address that holds credentials is sent without them, as plain "/new", and no Basic
  // authorization is added; the check at the end covers all three requests.
  auto given = client.send({.method = "GET", .url = "http://evil:pw@" + host + "/new"});
  ASSERT_TRUE(given) << given.error().text;
  // The address cannot be parsed, and its error text must not show the user name either.
  auto unreadable = client.send({.method = "GET", .url = "http://evil:pw@[::1/new"});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().text.find("evil"), std::string::npos) << unreadable.error().text;

  const auto requests = service.requests();
  // The requests are the two refused sends to /old and the one given send to /new.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].raw_path, "/new");
  for (const RecordedRequest& request : requests) {
    EXPECT_NE(request.header("Authorization").rfind("Basic", 0), 0u) << request.raw_path;
  }
}

// A Location far beyond any address says it is too long, whether the client's limit or
// libcurl's on a header line stops it.
TEST(Client, ALocationTooLongSaysSo) {
  struct Case {
    std::size_t length;
    std::string error;
  } cases[] = {
      {9'000, "error sending request: the Location of a 302 answer is too long (over 8192 bytes)"},
      {120'000,
       "error sending request: the head of a 302 answer is too long: its Location or another "
       "line passes 100 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FakeService service;
    service.on(
        "GET", "/old",
        ScriptedAnswer{.status = 302, .headers = {{"Location", "/" + std::string(c.length, 'x')}}});
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = service.url() + "/old"});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().text, c.error);
    // Only the first request is made, so a Location that is too long is never followed.
    EXPECT_EQ(service.requests().size(), 1u);
  }
}

// After a 303 every hop is the GET of no body that reads the answer, whatever moves it on.
TEST(Client, ARedirectAfterASeeOtherStaysABodilessGet) {
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    FakeService service;
    // The 303 turns the PUT into a GET of /answer, and the 307 or 308 there keeps that GET rather
    // than bringing back the PUT.
    service.on("PUT", "/me", ScriptedAnswer{.status = 303, .headers = {{"Location", "/answer"}}});
    service.on("GET", "/answer",
               ScriptedAnswer{.status = status, .headers = {{"Location", "/settled"}}});
    service.on("GET", "/settled", json_answer(200, R"({"notificationEmail":null})"));
    Client client = new_client();
    auto response = client.send({.method = "PUT",
                                 .url = service.url() + "/me",
                                 .bearer = "k",
                                 .json = R"({"notificationEmail":null})"});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->request_taken);
    EXPECT_FALSE(response->keyless_address);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (std::size_t i = 1; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].method, "GET");
      EXPECT_FALSE(requests[i].has_header("Content-Type"));
      EXPECT_FALSE(requests[i].has_header("Content-Length"));
      EXPECT_EQ(requests[i].body, "");
      // Every hop stays on the same origin, so the key goes on each one.
      EXPECT_EQ(requests[i].header("Authorization"), "Bearer k");
    }
    EXPECT_EQ(requests[2].raw_path, "/settled");
  }
}

// Once the service answered 303 the request is never sent again, and every later failure
// says it was taken.
TEST(Client, NothingTakenIsSentAgain) {
  // The "no connection" case expects a refused connection at this address.
  const std::string gone_url = testing::closed_address();
  struct Case {
    std::string name;
    std::string location;        // of the 303
    std::optional<long> status;  // of the GET there, or else the failure:
    std::string error;
  };
  // Each case has either a status that the GET after the 303 gets, or the error the send must fail
  // with instead.
  const Case cases[] = {
      {"an error status", "/answer", 500, ""},
      {"a Location that is no address", "http://[::1", std::nullopt,
       "error sending request: the Location \"http://[::1\" of a 303 answer is not an "
       "address (Bad IPv6 address)"},
      {"a Location of another scheme", "ftp://127.0.0.1/answer", std::nullopt,
       "error sending request: the Location \"ftp://127.0.0.1/answer\" of a 303 answer is not "
       "an http or https address"},
      {"no Location", "", std::nullopt, "error sending request: a 303 answer without a Location"},
      {"the redirects spent", "/loop", std::nullopt,
       "error sending request: Number of redirects hit maximum amount"},
      {"no connection", gone_url + "/answer", std::nullopt,
       "error sending request: Couldn't connect to server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    ScriptedAnswer see_other{.status = 303};
    if (!c.location.empty()) see_other.headers = {{"Location", c.location}};
    service.on("POST", "/galleries", see_other);
    service.on("GET", "/answer", ScriptedAnswer{.status = 500});
    service.on("GET", "/loop", ScriptedAnswer{.status = 302, .headers = {{"Location", "/loop"}}});
    Client client = new_client();
    auto response =
        client.send({.method = "POST", .url = service.url() + "/galleries", .json = "{}"});
    if (c.status) {
      ASSERT_TRUE(response) << response.error().text;
      // A 500 after the 303 is returned as an answer, still marked as taken.
      EXPECT_EQ(response->status, *c.status);
      EXPECT_TRUE(response->request_taken);
    } else {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().text, c.error);
      EXPECT_TRUE(response.error().request_taken);
    }
    std::size_t posts = 0;
    for (const RecordedRequest& sent : service.requests()) posts += sent.method == "POST";
    // In every case the POST was sent exactly once.
    EXPECT_EQ(posts, 1u);
  }
}

// The GET after a 303 follows on within the same ten redirects.
TEST(Client, ASeeOtherCountsAmongTheRedirects) {
  FakeService service;
  service.on("POST", "/taken", ScriptedAnswer{.status = 303, .headers = {{"Location", "/loop"}}});
  service.on("GET", "/loop", ScriptedAnswer{.status = 302, .headers = {{"Location", "/loop"}}});
  Client client = new_client();
  auto looping = client.send({.method = "POST", .url = service.url() + "/taken", .json = "{}"});
  ASSERT_FALSE(looping);
  EXPECT_EQ(looping.error().text, "error sending request: Number of redirects hit maximum amount");
  // The POST and ten GETs make 11 requests: the 303 and nine 302s are followed, and the next 302
  // passes the limit of ten redirects.
  EXPECT_EQ(service.requests().size(), 11u);
}

// Only the final answer's head steers: not an interim head before it, not a trailer after its
// body.
TEST(Client, OnlyTheFinalHeadSteers) {
  struct Case {
    std::string name;
    std::string raw;
    std::string body;
  } cases[] = {
      {"a Location in a trailer",
       "HTTP/1.1 301 Moved\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5\r\nmoved\r\n0\r\nLocation: /galleries/g1/elsewhere\r\n\r\n",
       "moved"},
      {"a Location in an interim head",
       "HTTP/1.1 103 Early Hints\r\nLocation: /galleries/g1/elsewhere\r\n\r\n"
       "HTTP/1.1 301 Moved\r\nContent-Length: 5\r\n\r\nmoved",
       "moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    // raw is written to the connection as it stands, so the test controls trailers and interim
    // heads exactly.
    service.on("POST", "/galleries/g1/photos", ScriptedAnswer{.raw = c.raw});
    service.on("POST", "/galleries/g1/elsewhere", json_answer(201, "{}"));
    Client client = new_client();
    auto response = client.send({.method = "POST",
                                 .url = service.url() + "/galleries/g1/photos",
                                 .bearer = "k",
                                 .form = {{"photos", "a.jpg", "photo"}},
                                 .reads_answer = false});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 301);
    EXPECT_EQ(response->body, c.body);
    EXPECT_FALSE(response->body_error);
    EXPECT_FALSE(response->request_taken);
    // header() sees only the final head, so neither the trailer's Location nor the 103's shows up
    // there.
    EXPECT_EQ(response->header("Location"), "");
    EXPECT_EQ(service.requests().size(), 1u);
  }
}

// Compresses text with gzip through the test encoder.
std::string gzip(std::string_view text) { return testing::encode("gzip", text); }

// A JSON 200 answer whose body is already coded, declaring the coding in Content-Encoding.
ScriptedAnswer coded_answer(std::string coding, std::string body) {
  ScriptedAnswer answer = json_answer(200, std::move(body));
  answer.headers.push_back({"Content-Encoding", std::move(coding)});
  return answer;
}

// Keeps the first half of the bytes, cutting a coded stream in its middle.
std::string first_half(std::string bytes) { return bytes.substr(0, bytes.size() / 2); }

// The body_error expected when a coded stream ends before its own end marker.
std::string cut_short(std::string_view coding) {
  return R"(error reading response body: its content coding ")" + std::string(coding) +
         R"(" is cut short: the coded answer ended early, before its coded stream's end)";
}

// No compressed answer is asked for, but one coded all the same reaches the caller decoded to the
// end its coded stream marks, or as a body that could not be read: never as its coded bytes, nor
// as the part of it that a stream cut short decodes to (however well framed the cut body is).
TEST(Client, ACodedAnswerIsReadDecodedToItsEndOrNotAtAll) {
  const std::string bytes = testing::shuffled_bytes(100'000);
  std::string trailerless = gzip(bytes);
  // The gzip trailer is its last 8 bytes (CRC-32 and length), so what remains is deflate data that
  // has ended without the check.
  trailerless.resize(trailerless.size() - 8);
  struct Case {
    std::string name;
    ScriptedAnswer answer;
    std::string body;        // when decoded
    std::string body_error;  // else
  } cases[] = {
      {"gzip", coded_answer("gzip", gzip(bytes)), bytes, ""},
      {"deflate", coded_answer("deflate", testing::encode("deflate", bytes)), bytes, ""},
      {"br", coded_answer("br", testing::encode("br", bytes)), bytes, ""},
      {"zstd", coded_answer("zstd", testing::encode("zstd", bytes)), bytes, ""},
      {"gzip, then br", coded_answer("gzip, BR", testing::encode("br", gzip(bytes))), bytes, ""},
      {"two gzip members", coded_answer("x-gzip", gzip("{\"a\":") + gzip("1}")), R"({"a":1})", ""},
      {"identity", coded_answer("identity", R"({"a":1})"), R"({"a":1})", ""},
      {"gzip cut in half", coded_answer("gzip", first_half(gzip(bytes))), "", cut_short("gzip")},
      {"deflate cut in half",
       coded_answer("deflate", first_half(testing::encode("deflate", bytes))), "",
       cut_short("deflate")},
      {"br cut in half", coded_answer("br", first_half(testing::encode("br", bytes))), "",
       cut_short("br")},
      {"zstd cut in half", coded_answer("zstd", first_half(testing::encode("zstd", bytes))), "",
       cut_short("zstd")},
      {"gzip without its trailer", coded_answer("gzip", trailerless), "", cut_short("gzip")},
      {"gzip with bytes after it", coded_answer("gzip", gzip(bytes) + "tail"), "",
       R"(error reading response body: its content coding "gzip" cannot be decoded)"},
      {"an unknown coding", coded_answer("x-unknown", R"({"a":1})"), "",
       R"(error reading response body: its content coding "x-unknown" cannot be decoded)"},
      {"gzip that is none", coded_answer("gzip", R"({"a":1})"), "",
       R"(error reading response body: its content coding "gzip" cannot be decoded)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/me", c.answer);
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = service.url() + "/me", .bearer = "k"});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    // EXPECT_TRUE on == keeps a 100,000-byte body out of the failure message. The size is printed
    // instead.
    EXPECT_TRUE(response->body == c.body) << response->body.size() << " bytes";
    EXPECT_EQ(response->body_error.value_or(""), c.body_error);
    EXPECT_FALSE(only_request(service).has_header("Accept-Encoding"));
  }
}

// The body limit counts the decoded bytes, so a small coded answer cannot fill the memory.
TEST(Client, TheBodyLimitCountsDecodedBytes) {
  FakeService service;
  service.on("GET", "/fits", coded_answer("gzip", gzip(std::string(1000, ' '))));
  // 1 << 20 spaces compress to a small body but decode to 1 MiB, far past the 1000-byte limit.
  service.on("GET", "/bomb", coded_answer("gzip", gzip(std::string(std::size_t{1} << 20, ' '))));
  Client client = new_client_with_body_limit(1000);
  auto fits = client.send({.method = "GET", .url = service.url() + "/fits"});
  ASSERT_TRUE(fits) << fits.error().text;
  EXPECT_FALSE(fits->body_error);
  EXPECT_EQ(fits->body, std::string(1000, ' '));

  auto bomb = client.send({.method = "GET", .url = service.url() + "/bomb"});
  ASSERT_TRUE(bomb) << bomb.error().text;
  EXPECT_EQ(bomb->body_error,
            "error reading response body: the answer's body is longer than 1000 bytes");
}

// The clients of one call share one room: a body that would pass it is refused, what a refused
// body took is given back, and what a read body took stays taken, since its caller holds it.
TEST(Client, TheCallsBodiesShareOneBudget) {
  FakeService service;
  const std::string bomb = gzip(std::string(std::size_t{3} << 20, ' '));
  service.on("GET", "/bomb", coded_answer("gzip", bomb));
  service.on("GET", "/small", json_answer(200, std::string(100'000, 'x')));
  // A body of unknown length grows by doubling, its old bytes and its new room held at once:
  // 3 MiB takes 2 + 4 MiB while it moves, 4 MiB once read.
  BodyBudget budget(std::size_t{8} << 20);
  // held keeps each response alive, so the first body's room stays taken in the budget for the
  // rest of the test.
  std::vector<Response> held;
  for (int i = 0; i < 3; ++i) {
    Client client = new_client_within(budget);
    auto response = client.send({.method = "GET", .url = service.url() + "/bomb"});
    ASSERT_TRUE(response) << response.error().text;
    held.push_back(std::move(*response));
  }
  EXPECT_EQ(held[0].body.size(), std::size_t{3} << 20);
  for (int i : {1, 2}) {
    EXPECT_EQ(held[i].body_error,
              "error reading response body: the call's answers would hold more than 8388608 "
              "bytes in all");
  }
  EXPECT_LE(budget.peak(), budget.limit());
  // The refused ones gave their room back: a small body still fits.
  Client client = new_client_within(budget);
  auto small = client.send({.method = "GET", .url = service.url() + "/small"});
  ASSERT_TRUE(small) << small.error().text;
  EXPECT_FALSE(small->body_error);
  EXPECT_EQ(small->body.size(), 100'000u);
}

// An answer that is not a success is read only as far as any message of the service goes; the
// rest is left unread rather than held, and what was read still tells the message.
TEST(Client, AnErrorAnswersBodyIsReadToItsMessageOnly) {
  FakeService service;
  const std::string html = "<html>" + std::string(std::size_t{4} << 20, 'x');
  // The initializer is positional: status 500, no headers, and the body.
  service.on("GET", "/broken", ScriptedAnswer{500, {}, html});
  // A 404 whose gzip body decodes to 8 MiB, built in place by an immediately called lambda.
  service.on("GET", "/bomb", [&] {
    ScriptedAnswer answer = coded_answer("gzip", gzip(std::string(std::size_t{8} << 20, ' ')));
    answer.status = 404;
    return answer;
  }());
  Client client = new_client();
  for (const char* path : {"/broken", "/bomb"}) {
    SCOPED_TRACE(path);
    auto response = client.send({.method = "GET", .url = service.url() + path});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_FALSE(response->body_error);
    // Both bodies are cut at 64 KiB (64 << 10), and no body_error is set, since the cut is meant.
    EXPECT_EQ(response->body.size(), std::size_t{64} << 10);
  }
  // After two bodies were left unread, the same client can still send.
  EXPECT_TRUE(client.send({.method = "GET", .url = service.url() + "/broken"}));
}

// A head that gives two lengths leaves the body's end unknown, whatever the call: a message
// error, not the part one of them names.
TEST(Client, TwoDifferentLengthsAreAMessageError) {
  FakeService service;
  const std::string body(1030, 'x');
  service.on("GET", "/two",
             ScriptedAnswer{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1030\r\nContent-Length: "
                                   "500\r\n\r\n" +
                                   body});
  service.on("GET", "/same",
             ScriptedAnswer{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1030\r\nContent-Length: "
                                   "1030\r\n\r\n" +
                                   body});
  // The last length says there is no body, and what follows looks like the next answer.
  service.on(
      "GET", "/smuggling",
      ScriptedAnswer{.raw = "HTTP/1.1 200 OK\r\nContent-Length: 46\r\nContent-Length: "
                            "0\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nsmuggled"});
  // /next shows where the connection stands after /smuggling: its answer must be "{}", not the
  // "smuggled" text that followed the zero length.
  service.on("GET", "/next", json_answer(200, "{}"));
  Client client = new_client();
  auto two = client.send({.method = "GET", .url = service.url() + "/two"});
  ASSERT_TRUE(two) << two.error().text;
  EXPECT_EQ(two->body_error,
            "error reading response body: the answer gives two different lengths "
            "(Content-Length 1030 and 500)");
  // When the two lengths differ no body is kept, not even the part one of them names.
  EXPECT_EQ(two->body, "");
  auto same = client.send({.method = "GET", .url = service.url() + "/same"});
  ASSERT_TRUE(same) << same.error().text;
  // Repeating the same length is accepted and the body is read whole.
  EXPECT_FALSE(same->body_error);
  EXPECT_EQ(same->body, body);

  auto smuggling = client.send({.method = "GET", .url = service.url() + "/smuggling"});
  ASSERT_TRUE(smuggling) << smuggling.error().text;
  EXPECT_EQ(smuggling->body_error,
            "error reading response body: the answer gives two different lengths "
            "(Content-Length 46 and 0)");
  auto next = client.send({.method = "GET", .url = service.url() + "/next"});
  ASSERT_TRUE(next) << next.error().text;
  EXPECT_EQ(next->body, "{}");
}

// Only a body framed by nothing but the connection's close is marked so: its end cannot be told
// from a cut.
TEST(Client, ABodyEndedByTheConnectionsCloseIsMarked) {
  struct Case {
    std::string name;
    ScriptedAnswer answer;
    bool unframed;
  } cases[] = {
      {"a length", json_answer(200, "{}"), false},
      {"chunked",
       {.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"},
       false},
      {"no content", {.raw = "HTTP/1.1 204 No Content\r\n\r\n", .close_after = true}, false},
      {"neither", {.raw = "HTTP/1.1 200 OK\r\n\r\n{}", .close_after = true}, true},
      {"neither, HTTP/1.0", {.raw = "HTTP/1.0 200 OK\r\n\r\n{}", .close_after = true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeService service;
    service.on("GET", "/me", c.answer);
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = service.url() + "/me"});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_FALSE(response->body_error);
    // unframed_body is true only when neither a length nor chunked coding ends the body, for
    // HTTP/1.1 and 1.0 alike.
    EXPECT_EQ(response->unframed_body, c.unframed);
  }
}

TEST(Client, ReusesOneConnectionForManyRequests) {
  FakeService service;
  service.on("GET", "/languages", json_answer(200, "[]"));
  service.on("POST", "/galleries", json_answer(201, "{}"));
  service.on("DELETE", "/galleries/g", ScriptedAnswer{.status = 404});
  Client client = new_client();
  for (int i = 0; i < 5; ++i) {
    auto get = client.send({.method = "GET", .url = service.url() + "/languages"});
    ASSERT_TRUE(get) << get.error().text;
    auto post = client.send({.method = "POST", .url = service.url() + "/galleries", .json = "{}"});
    ASSERT_TRUE(post) << post.error().text;
    auto failed = client.send({.method = "DELETE", .url = service.url() + "/galleries/g"});
    ASSERT_TRUE(failed) << failed.error().text;
  }
  // Fifteen requests, the 404s among them, must all share one connection.
  EXPECT_EQ(service.requests().size(), 15u);
  EXPECT_EQ(service.connections(), 1u);

  // A new client starts afresh.
  Client other = new_client();
  ASSERT_TRUE(other.send({.method = "GET", .url = service.url() + "/languages"}));
  EXPECT_EQ(service.connections(), 2u);
}

TEST(Client, FollowsRedirectsWithinLimits) {
  FakeService service;
  service.on("GET", "/old", ScriptedAnswer{.status = 302, .headers = {{"Location", "/new"}}});
  service.on("GET", "/new", json_answer(200, "{}"));
  service.on("GET", "/loop", ScriptedAnswer{.status = 302, .headers = {{"Location", "/loop"}}});
  service.on("GET", "/nowhere", ScriptedAnswer{.status = 304});
  Client client = new_client();

  auto followed = client.send({.method = "GET", .url = service.url() + "/old", .bearer = "k"});
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].raw_path, "/new");
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer k");

  auto looping = client.send({.method = "GET", .url = service.url() + "/loop"});
  ASSERT_FALSE(looping);
  EXPECT_EQ(looping.error().text, "error sending request: Number of redirects hit maximum amount");
  // The /loop send adds 11 requests: the first and ten redirects followed before the limit stops
  // it.
  EXPECT_EQ(service.requests().size(), 2u + 11u);

  auto not_followed = client.send({.method = "GET", .url = service.url() + "/nowhere"});
  ASSERT_TRUE(not_followed) << not_followed.error().text;
  // A 304 has no Location and is returned as it is.
  EXPECT_EQ(not_followed->status, 304);
}

TEST(Client, TransportFailures) {
  FakeService service;
  service.on("GET", "/silent", ScriptedAnswer{.close_without_answer = true});
  // The answer waits 5 s, far past the 300 ms total timeout used below.
  service.on("GET", "/slow", ScriptedAnswer{.status = 200, .body = "{}", .delay = 5s});
  const std::string gone_url = testing::closed_address();
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {gone_url + "/me", "error sending request: Couldn't connect to server"},
      {service.url() + "/silent",
       "error sending request: Server returned nothing (no headers, no data)"},
      {service.url() + "/slow", "error sending request: Timeout was reached"},
  };
  for (const Case& c : cases) {
    Client client = new_client_with_total_timeout(300ms);
    auto response = client.send({.method = "GET", .url = c.url});
    ASSERT_FALSE(response) << c.url;
    EXPECT_EQ(response.error().text, c.error);
    // None of these failures leaves the request counted as taken.
    EXPECT_FALSE(response.error().request_taken);
  }
}

TEST(Client, SendsARequestOnceEvenOnAReusedConnection) {
  for (std::string method : {"POST", "GET"}) {
    FakeService service;
    service.on("GET", "/me", json_answer(200, "{}"));
    // The service closes the connection without any answer, on a connection already used for /me.
    service.on(method, "/galleries", ScriptedAnswer{.close_without_answer = true});
    Client client = new_client();
    ASSERT_TRUE(client.send({.method = "GET", .url = service.url() + "/me"}));
    Request request{.method = method, .url = service.url() + "/galleries"};
    if (method == "POST") request.json = "{}";
    auto response = client.send(request);
    ASSERT_FALSE(response) << method;
    EXPECT_EQ(response.error().text,
              "error sending request: Server returned nothing (no headers, no data)");
    // Two requests means /me and a single attempt at /galleries. The request is not repeated on a
    // new connection, whether it is a POST or a GET.
    EXPECT_EQ(service.requests().size(), 2u) << method << " was sent again";
    // The client stays usable.
    ASSERT_TRUE(client.send({.method = "GET", .url = service.url() + "/me"})) << method;
  }
}

TEST(Client, BodyCutShortIsReportedWithTheHead) {
  FakeService service;
  service.on(
      "GET", "/galleries",
      ScriptedAnswer{.status = 200, .body = R"([{"id":"a"},{"id":"b"}])", .cut_body_short = true});
  Client client = new_client();
  auto response = client.send({.method = "GET", .url = service.url() + "/galleries"});
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 200);
  // The head and status still come back, and the truncation shows only in body_error, with
  // libcurl's text.
  EXPECT_EQ(response->body_error, "error reading response body: Transferred a partial file");
}

TEST(Client, RefusesWhatCannotBeSentSafely) {
  FakeService service;
  const std::string host_port = "127.0.0.1:" + std::to_string(service.port());
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {"/galleries",
       R"(error building request: "/galleries" is not an absolute http or https URL (Bad scheme))"},
      {host_port + "/me",
       "error building request: \"" + host_port +
           "/me\" is not an absolute http or https URL (Unsupported URL scheme)"},
      {"ftp://" + host_port + "/me", "error building request: \"ftp://" + host_port +
                                         "/me\" is not an absolute http or https URL"},
      {"http://" + host_port + "/a\nb",
       "error building request: \"http://" + host_port +
           "/a\nb\" is not an absolute http or https URL (Bad path)"},
  };
  const std::string key_refused =
      "error building request: the API key cannot be sent as a header value (it holds a line "
      "break or another control character)";
  for (const std::string& key :
       std::vector<std::string>{"s3cret\r\nX-Injected: 1", "s3cret\n", "s3cret\r",
                                std::string("s3\0cret", 7), "s3cret\x7f",
                                "s3\x01"
                                "cret"}) {
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = service.url() + "/me", .bearer = key});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().text, key_refused);
  }
  for (const Case& c : cases) {
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = c.url});
    ASSERT_FALSE(response) << c.url;
    EXPECT_EQ(response.error().text, c.error);
  }
  // No refused key or address reached the service.
  EXPECT_TRUE(service.requests().empty());
}

TEST(Client, KeysThatAreValidHeaderValuesGoAsGiven) {
  FakeService service;
  service.on("GET", "/me", json_answer(200, "{}"));
  // An empty key, a key padded with a space and a tab, and a key of UTF-8 bytes are all valid
  // header values and go out as given.
  for (std::string key : {"", " padded\tkey ", "cl\xC3\xA9"}) {
    Client client = new_client();
    auto response = client.send({.method = "GET", .url = service.url() + "/me", .bearer = key});
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer " + key);
  }
}

TEST(Client, BlanksInTheAddressAreEncoded) {
  FakeService service;
  service.on("GET", "/%20/galleries", json_answer(200, "[]"));
  Client client = new_client();
  auto response = client.send({.method = "GET", .url = service.url() + "/ /galleries"});
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(response->status, 200);
  // The blank is sent as %20, and the path is otherwise unchanged.
  EXPECT_EQ(only_request(service).raw_path, "/%20/galleries");
}

// The fake service also reads chunked request bodies, which other clients may send.
TEST(FakeService, ReadsChunkedBodiesAndKeepsConnectionsOpen) {
  FakeService service;
  service.on("PUT", "/me", json_answer(200, "{}"));
  // The raw socket lets the test send chunked framing, which the Client itself does not send.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(service.port());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The second chunk carries an extension ";ext=1", and a trailer line follows the last chunk.
  // Both must be skipped so the body reads "abcdefg".
  const std::string one =
      "PUT /me HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "4\r\nabcd\r\n3;ext=1\r\nefg\r\n0\r\nTrailer: t\r\n\r\n";
  // Connection: close on the second request makes the service close the connection, which ends the
  // recv loop below.
  const std::string two =
      "PUT /me HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi";
  ASSERT_EQ(::send(fd, one.data(), one.size(), 0), static_cast<ssize_t>(one.size()));
  ASSERT_EQ(::send(fd, two.data(), two.size(), 0), static_cast<ssize_t>(two.size()));
  std::string answers;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answers.append(buffer, got);
  ::close(fd);
  EXPECT_EQ(answers.find("HTTP/1.1 200"), 0u);
  // A second status line after the first shows that both pipelined requests were answered on the
  // one connection.
  EXPECT_NE(answers.find("HTTP/1.1 200", 1), std::string::npos);
  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "abcdefg");
  EXPECT_EQ(requests[1].body, "hi");
  EXPECT_EQ(service.connections(), 1u);
}

}  // namespace
}  // namespace varaza::http
