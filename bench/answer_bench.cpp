// Peak memory of reading one large service answer: `list_galleries` through
// build/varaza-invoke, in a process of its own, against the fake service answering
//   {"galleries":[],"x":[0,0,...]}
// whose unlisted member makes up the body. The cost is the peak resident size of that
// process less the peak of the same call with a small answer, set against the body. The
// fake service runs in a process of its own too: a child started by a large process
// would count that process's memory as its own peak.
//
//   varaza-bench-answer [MB = 50]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "invoke_child.hpp"

namespace {

constexpr std::string_view kAnswerStart = R"({"galleries":[],"x":[0)";

// The size of answer_of(bytes), without making it: a child inherits its parent's peak.
std::size_t answer_size(std::size_t bytes) {
  std::size_t size = kAnswerStart.size();
  if (size + 2 < bytes) size += (bytes - size - 1) / 2 * 2;
  return size + 2;
}

// {"galleries":[],"x":[0,0,...,0]} of about `bytes` bytes.
std::string answer_of(std::size_t bytes) {
  std::string body(kAnswerStart);
  body.reserve(answer_size(bytes));
  while (body.size() + 2 < bytes) body += ",0";
  return body + "]}";
}

std::string list_galleries_args(const std::string& server_url) {
  return R"({"serverUrl":")" + server_url + R"(","apiKey":"bench-key"})";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varaza::bench;
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::size_t body_size = answer_size(megabytes * 1'000'000);
  const ChildService small = serve_in_child([](varaza::testing::FakeService& service) {
    service.on("GET", "/galleries", varaza::testing::json_answer(200, answer_of(100)));
  });
  const ChildService large = serve_in_child([&](varaza::testing::FakeService& service) {
    service.on("GET", "/galleries",
               varaza::testing::json_answer(200, answer_of(megabytes * 1'000'000)));
  });
  const ChildRun floor = run_command("list_galleries", list_galleries_args(small.url));
  const ChildRun read = run_command("list_galleries", list_galleries_args(large.url));
  stop(small);
  stop(large);
  if (read.output.find(R"({"ok":[]})") == std::string::npos) {
    std::fprintf(stderr, "unexpected answer: %.200s\n", read.output.c_str());
    return 1;
  }
  const long cost = read.peak_bytes - floor.peak_bytes;
  std::printf("answer body: %.1f MiB (%zu bytes)\n", mib(static_cast<long>(body_size)), body_size);
  std::printf("peak of the call: %.1f MiB, of the same call with a small answer: %.1f MiB\n",
              mib(read.peak_bytes), mib(floor.peak_bytes));
  std::printf("cost of the answer: %.1f MiB = %.2f x the body (aim: under 2 x)\n", mib(cost),
              static_cast<double>(cost) / static_cast<double>(body_size));
  return 0;
}
