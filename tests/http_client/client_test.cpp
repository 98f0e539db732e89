// The client on the wire, against the fake service.
#include <gtest/gtest.h>

#include "http_client/http_client.hpp"
#include "support/fake_service.hpp"

namespace varaza::http {
namespace {

using testing::FakeService;
using testing::ScriptedAnswer;
using testing::json_answer;

TEST(Client, SendsTheServiceHeadersAndReturnsTheAnswer) {
  FakeService service;
  service.on("GET", "/me", json_answer(200, R"({"a":1})"));
  Client client = new_client();
  auto response = client.send({.method = "GET", .url = service.url() + "/me?x=1", .bearer = "k3y"});
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"a":1})");
  EXPECT_EQ(response->header("content-type"), "application/json");

  auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.raw_path, "/me?x=1");
  EXPECT_EQ(sent.header("User-Agent"), "varaza/1.3.0 (linux; x86_64; 4880903)");
  EXPECT_EQ(sent.header("X-Varaza-App-Version"), "1.3.0");
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_EQ(sent.header("Authorization"), "Bearer k3y");
  EXPECT_FALSE(sent.has_header("Accept-Encoding"));
  EXPECT_FALSE(sent.has_header("Content-Type"));
}

TEST(Client, ReusesOneConnectionForManyRequests) {
  FakeService service;
  service.on("GET", "/languages", json_answer(200, "[]"));
  service.on("POST", "/galleries", json_answer(201, "{}"));
  Client client = new_client();
  for (int i = 0; i < 5; ++i) {
    auto get = client.send({.method = "GET", .url = service.url() + "/languages"});
    ASSERT_TRUE(get) << get.error();
    auto post = client.send({.method = "POST", .url = service.url() + "/galleries", .json = "{}"});
    ASSERT_TRUE(post) << post.error();
  }
  EXPECT_EQ(service.requests().size(), 10u);
  EXPECT_EQ(service.connections(), 1u);
}

TEST(Client, RefusedConnectionIsATransportFailure) {
  std::string url;
  {
    FakeService gone;
    url = gone.url();
  }
  Client client = new_client();
  auto response = client.send({.method = "GET", .url = url + "/me"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "error sending request: Couldn't connect to server");
}

}  // namespace
}  // namespace varaza::http
