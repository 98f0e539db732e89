// The embedded page's asset table: stored and plain bytes, and the time to answer a
// request for the entry page and for its script, decompression included (every answer
// decompresses anew).
//
//   varaza-bench-asset-table [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "shell/page_scheme.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Both fields are in microseconds.
struct Timing {
  double median_us;
  double min_us;
};

// Times each answer before checking it, then exits the benchmark on the first missing answer;
// callers must pass a positive `runs`, since the result indexes the sorted times.
Timing time_answers(const varaza::shell::AppContext& context, const std::string& path, int runs) {
  std::vector<double> took;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const auto answer = varaza::shell::answer_page_request(context, path);
    took.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!answer) {
      std::fprintf(stderr, "%s: no answer\n", path.c_str());
      std::exit(1);
    }
  }
  // After sorting, the middle element is the median; for 200 runs that is the 101st fastest, and
  // front() is the fastest.
  std::sort(took.begin(), took.end());
  return {took[took.size() / 2], took.front()};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  // Only the exact form "--runs N" changes the count; a non-number parses as 0 and is raised to 1,
  // so there is always at least one time.
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::max(1, std::atoi(argv[2]));
  const varaza::shell::AppContext context = varaza::build_app_context();

  std::size_t plain = 0, stored = 0;
  // Keys can share one stored buffer, so it is counted once by its data pointer, while plain bytes
  // are added for every key.
  std::set<const unsigned char*> copies;
  for (const auto& entry : context.assets.entries) {
    plain += entry.plain_size;
    if (copies.insert(entry.stored.data()).second) stored += entry.stored.size();
    // The key is printed by its size, through the precision, rather than as a terminated string.
    std::printf("%-40.*s %8zu stored %8zu plain\n", static_cast<int>(entry.key.size()),
                entry.key.data(), entry.stored.size(), entry.plain_size);
  }
  std::printf("table: %zu keys, %zu stored bytes for %zu plain bytes\n",
              context.assets.entries.size(), stored, plain);

  const auto entry = varaza::shell::answer_page_request(context, "/index.html");
  std::smatch script;
  // The script path is capture group 1 of the first src attribute ending in .js on the entry page,
  // whatever name the build gave the script.
  if (!entry || !std::regex_search(entry->body, script, std::regex(R"re(src="([^"]+\.js)")re"))) {
    std::fprintf(stderr, "the entry page names no script\n");
    return 1;
  }
  for (const std::string& path : {std::string("/index.html"), script[1].str()}) {
    const Timing timing = time_answers(context, path, runs);
    std::printf("answer %s: median %.1f us, fastest %.1f us (%d runs)\n", path.c_str(),
                timing.median_us, timing.min_us, runs);
  }
  return 0;
}
