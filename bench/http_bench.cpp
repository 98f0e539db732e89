// Cost of one small request to the service on one client (connections reused), against
// the fake service on 127.0.0.1; a fresh client per request for comparison.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http_client/service_call.hpp"
#include "support/fake_service.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Handed to send_checked to make its error; it tags any detail with galleriesFetchFailed.
varaza::AppError fallback(std::string detail) {
  return varaza::AppError::with_detail(varaza::ErrorCode::galleriesFetchFailed, std::move(detail));
}

// json_fields pairs each JSON name with a member, which is how read_text fills a Summary from the
// body.
struct Summary {
  std::string id;
  int photoCount = 0;
  static auto json_fields() {
    return std::tuple{varaza::json::field("id", &Summary::id),
                      varaza::json::field("photoCount", &Summary::photoCount)};
  }
};

// One GET read as a record, as a command makes it.
void one_call(varaza::http::Client& client, const std::string& url) {
  auto response = varaza::http::send_checked(
      client, {.method = "GET", .url = url, .bearer = "bench-key"}, {}, fallback);
  // A transport failure and a body that does not read as a Summary both end the run, so no timing
  // includes a failed call.
  if (!response || !varaza::json::read_text<Summary>(response->body)) {
    std::fprintf(stderr, "request failed\n");
    std::exit(1);
  }
}

template <class F>
double microseconds_per(int count, F body) {
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) body();
  // The result is the total time divided by `count`, the mean cost of one call rather than a
  // median.
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
  varaza::testing::FakeService service;
  service.on("GET", "/galleries/g",
             varaza::testing::json_answer(200, R"({"id":"g","photoCount":12})"));
  const std::string url = service.url() + "/galleries/g";

  varaza::http::Client client = varaza::http::new_client();
  // One hundred warm-up calls let the client open its connection before the timed loop starts.
  for (int i = 0; i < 100; ++i) one_call(client, url);
  const double reused = microseconds_per(count, [&] { one_call(client, url); });
  // Read after the reused loop and before the fresh one, so it counts the connections made by the
  // warm-up and reused calls only.
  const std::size_t connections = service.connections();

  // The fresh loop runs a tenth as many times, 500 for the default 5000, since each call also
  // builds a new client.
  const double fresh = microseconds_per(count / 10, [&] {
    varaza::http::Client own = varaza::http::new_client();
    one_call(own, url);
  });

  std::printf("small GET on one client: %.1f us per request (%d requests, %zu connection)\n",
              reused, count, connections);
  std::printf("small GET on a new client each time: %.1f us per request (%d requests)\n", fresh,
              count / 10);
}
