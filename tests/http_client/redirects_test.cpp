// The redirect rule on plain values: which addresses keep the key, which answers move a
// request.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varaza::http
