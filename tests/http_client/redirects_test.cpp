// The redirect rule on plain values: which addresses keep the key, which answers move a
// request, and where a scripted send goes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "http_client/redirects.hpp"

namespace varaza::http {
namespace {

TEST(KeepsKey, SchemeHostAndPortAsTheyCompare) {
  struct Case {
    std::string first, next;
    bool same;
  } cases[] = {
      {"http://api.example/v1", "http://api.example/v2?x=1#y", true},
      {"http://api.example/", "http://api.example:80/", true},
      {"https://api.example/", "https://api.example:443/", true},
      {"http://API.Example/", "HTTP://api.example/", true},
      {"http://user:secret@api.example/", "http://api.example/", true},
      {"http://api.example/", "https://api.example/", false},
      {"http://api.example:80/", "https://api.example:80/", false},
      {"http://api.example/", "http://api.example:8080/", false},
      {"http://api.example:8080/", "http://api.example:8081/", false},
      {"http://api.example/", "http://api.example.other/", false},
      {"http://127.0.0.1/", "http://localhost/", false},
      {"http://[::1]:8080/", "http://[::1]:8080/x", true},
      {"http://[::1]/", "http://[0:0::1]:80/", true},
      {"http://[FE80::A]/", "http://[fe80::a]/", true},
      {"http://[::1]/", "http://[::2]/", false},
      {"http://[::1]/", "http://127.0.0.1/", false},
      {"http://api.example/", "/relative", false},
      {"not an address", "not an address", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keeps_key(c.first, c.next), c.same) << c.first << " / " << c.next;
    EXPECT_EQ(keeps_key(c.next, c.first), c.same) << c.next << " / " << c.first;
  }
}

TEST(ReplyOf, RedirectStatusesWithALocationAndEverySeeOtherMove) {
  struct Case {
    long status;
    std::string location;
    bool moves;
  } cases[] = {
      {301, "/new", true},  {302, "/new", true},  {303, "/new", true},  {307, "/new", true},
      {308, "/new", true},  {303, "", true},      {301, "", false},     {307, "", false},
      {300, "/new", false}, {304, "/new", false}, {305, "/new", false}, {200, "/new", false},
      {201, "/new", false}, {401, "/new", false},
  };
  for (const Case& c : cases) {
    Response answer{.status = c.status};
    if (!c.location.empty()) answer.headers.push_back({"location", c.location});
    const Reply reply = reply_of(answer);
    ASSERT_EQ(std::holds_alternative<SentElsewhere>(reply), c.moves) << c.status << c.location;
    if (c.moves) {
      EXPECT_EQ(std::get<SentElsewhere>(reply).status, c.status);
      EXPECT_EQ(std::get<SentElsewhere>(reply).location, c.location);
    }
  }
}

TEST(ShownAddress, LeavesOutTheUserNameAndPasswordOnly) {
  struct Case {
    std::string address, shown;
  } cases[] = {
      {"http://evil:pw@127.0.0.1:8080/galleries/g2", "http://127.0.0.1:8080/galleries/g2"},
      {"https://user@api.example", "https://api.example"},
      {"http://a@b:c@api.example/x?y@z", "http://api.example/x?y@z"},
      {"//evil:pw@api.example/x", "//api.example/x"},
      {"http://api.example/mail@box", "http://api.example/mail@box"},
      {"/path//user@x/y", "/path//user@x/y"},
      {"%//user@x/y", "%//user@x/y"},
      {"HTTP+x.y-z://user@x/y", "HTTP+x.y-z://x/y"},
      {"1http://user@x/y", "1http://user@x/y"},
      {"http://api.example?to=a@b", "http://api.example?to=a@b"},
      {"not an address", "not an address"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_address(c.address), c.shown) << c.address;
}

// The service's answers by address, and every hop sent, as text: method, address, body and
// key or not.
class ScriptedSends {
 public:
  explicit ScriptedSends(std::map<std::string, Response> answers) : answers_(std::move(answers)) {}

  SendOnce sender() {
    return [this](const Hop& hop, std::chrono::milliseconds) -> Expected<Response, std::string> {
      hops_.push_back(hop.method + " " + hop.url + (hop.with_body ? " body" : "") +
                      (hop.with_key ? " key" : ""));
      auto found = answers_.find(hop.url);
      return found == answers_.end() ? Response{.status = 404} : found->second;
    };
  }
  const std::vector<std::string>& hops() const { return hops_; }

 private:
  std::map<std::string, Response> answers_;
  std::vector<std::string> hops_;
};

Response moved_to(long status, std::string location) {
  return {.status = status, .headers = {{"Location", std::move(location)}}};
}

// Where each send goes and what it ends in: a request with the key never leaves the first
// address, one without it (or allowed to) goes on without the key.
TEST(FollowRedirects, AKeyedSendEndsAtAMoveElsewhere) {
  const std::string a = "http://a.example/";
  const std::string b = "http://b.example/";
  const std::string key_stays =
      ", another address: the key is sent only to the service's address, so nothing more is sent";
  struct Case {
    std::string name;
    Request request;
    std::map<std::string, Response> answers;
    std::vector<std::string> hops;
    std::optional<long> status;  // of the answer, or else the failure:
    std::string error;
    bool taken = false;
    std::optional<std::string> keyless_address = std::nullopt;
  };
  const Case cases[] = {
      {"a move within the first address",
       {.method = "PUT", .url = a + "x", .bearer = "k", .json = "{}"},
       {{a + "x", moved_to(307, "/y")}, {a + "y", Response{.status = 200}}},
       {"PUT " + a + "x body key", "PUT " + a + "y body key"},
       200},
      {"a move to another origin",
       {.method = "PUT", .url = a + "x", .bearer = "k", .json = "{}"},
       {{a + "x", moved_to(307, b + "y")}, {b + "y", Response{.status = 200}}},
       {"PUT " + a + "x body key"},
       std::nullopt,
       "error sending request: a 307 answer sends the request to " + b + "y" + key_stays},
      {"http to https of the same host",
       {.method = "GET", .url = a + "x", .bearer = "k"},
       {{a + "x", moved_to(301, "https://a.example/x")}},
       {"GET " + a + "x body key"},
       std::nullopt,
       "error sending request: a 301 answer sends the request to https://a.example/x" + key_stays},
      {"the first address's own 303 to another",
       {.method = "POST", .url = a + "x", .bearer = "k", .json = "{}"},
       {{a + "x", moved_to(303, b + "answer")}, {b + "answer", Response{.status = 200}}},
       {"POST " + a + "x body key"},
       std::nullopt,
       "error sending request: a 303 answer sends the request to " + b + "answer" + key_stays,
       true},
      {"a 303 within, then a move to another",
       {.method = "POST", .url = a + "x", .bearer = "k", .json = "{}"},
       {{a + "x", moved_to(303, "/answer")}, {a + "answer", moved_to(302, b + "answer")}},
       {"POST " + a + "x body key", "GET " + a + "answer key"},
       std::nullopt,
       "error sending request: a 302 answer sends the request to " + b + "answer" + key_stays,
       true},
      {"a 303 to another for a request that reads no answer: done",
       {.method = "DELETE", .url = a + "x", .bearer = "k", .reads_answer = false},
       {{a + "x", moved_to(303, b + "answer")}},
       {"DELETE " + a + "x body key"},
       303,
       "",
       true},
      {"no key: followed there",
       {.method = "GET", .url = a + "x"},
       {{a + "x", moved_to(308, b + "y")}, {b + "y", Response{.status = 200}}},
       {"GET " + a + "x body key", "GET " + b + "y body"},
       200,
       "",
       false,
       b + "y"},
      {"allowed elsewhere: followed without the key, which never comes back",
       {.method = "GET", .url = a + "x", .bearer = "k", .may_follow_elsewhere = true},
       {{a + "x", moved_to(302, b + "y")},
        {b + "y", moved_to(302, a + "z")},
        {a + "z", Response{.status = 200}}},
       {"GET " + a + "x body key", "GET " + b + "y body", "GET " + a + "z body"},
       200,
       "",
       false,
       a + "z"},
      {"a Location with a user name and password",
       {.method = "GET", .url = a + "x"},
       {{a + "x", moved_to(307, "http://evil:pw@a.example/y")}},
       {"GET " + a + "x body key"},
       std::nullopt,
       "error sending request: the Location \"http://a.example/y\" of a 307 answer holds a user "
       "name or password"},
      {"a Location too long",
       {.method = "GET", .url = a + "x"},
       {{a + "x", moved_to(302, "/" + std::string(9000, 'y'))}},
       {"GET " + a + "x body key"},
       std::nullopt,
       "error sending request: the Location of a 302 answer is too long (over 8192 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSends sends(c.answers);
    auto outcome = follow_redirects(c.request, std::chrono::seconds(10), sends.sender());
    EXPECT_EQ(sends.hops(), c.hops);
    if (c.status) {
      ASSERT_TRUE(outcome) << outcome.error().text;
      EXPECT_EQ(outcome->status, *c.status);
      EXPECT_EQ(outcome->request_taken, c.taken);
      EXPECT_EQ(outcome->keyless_address, c.keyless_address);
      continue;
    }
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, c.error);
    EXPECT_EQ(outcome.error().request_taken, c.taken);
    EXPECT_EQ(outcome.error().move_refused, c.error.ends_with(key_stays));
  }
}

}  // namespace
}  // namespace varaza::http
