// Peak memory of reading one large service answer: `list_galleries` through
// build/varaza-invoke, in a process of its own, against the fake service answering
//   {"galleries":[],"x":[0,0,...]}
// whose unlisted member makes up the body. The cost is the peak resident size of that
// process less the peak of the same call with a small answer, set against the body. The
// fake service runs in a process of its own too: a child started by a large process
// would count that process's memory as its own peak.
//
//   varaza-bench-answer [MB = 50]
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "support/fake_service.hpp"

extern char** environ;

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

struct Run {
  long peak_bytes;
  std::string output;
};

// Runs the command once in a child process; its peak resident size and its output.
Run run_list_galleries(const std::string& server_url) {
  const std::string args_path = "/tmp/varaza-bench-answer-args-" + std::to_string(::getpid());
  const std::string output_path = "/tmp/varaza-bench-answer-out-" + std::to_string(::getpid());
  std::ofstream(args_path) << R"({"serverUrl":")" << server_url << R"(","apiKey":"bench-key"})";

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, args_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  char name[] = "list_galleries";
  char from_stdin[] = "-";
  std::string program = VARAZA_INVOKE;
  char* argv[] = {program.data(), name, from_stdin, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &files, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  std::ifstream in(output_path);
  Run run{usage.ru_maxrss * 1024, std::string(std::istreambuf_iterator<char>(in), {})};
  std::remove(args_path.c_str());
  std::remove(output_path.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the command failed: %s\n", run.output.c_str());
    std::exit(1);
  }
  return run;
}

double mib(long bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

struct Services {
  pid_t process;
  std::string small_url;
  std::string large_url;
};

// Both services, in a child process that serves until it is ended.
Services start_services(std::size_t body_bytes) {
  int channel[2];
  if (::pipe(channel) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child < 0) std::exit(1);
  if (child == 0) {
    ::close(channel[0]);
    varaza::testing::FakeService small, large;
    small.on("GET", "/galleries", varaza::testing::json_answer(200, answer_of(100)));
    large.on("GET", "/galleries", varaza::testing::json_answer(200, answer_of(body_bytes)));
    const std::string urls = small.url() + " " + large.url() + "\n";
    if (::write(channel[1], urls.data(), urls.size()) != static_cast<ssize_t>(urls.size()))
      _exit(1);
    for (;;) ::pause();
  }
  ::close(channel[1]);
  std::string urls;
  char c;
  while (::read(channel[0], &c, 1) == 1 && c != '\n') urls += c;
  ::close(channel[0]);
  const std::size_t blank = urls.find(' ');
  if (blank == std::string::npos) std::exit(1);
  return {child, urls.substr(0, blank), urls.substr(blank + 1)};
}

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::size_t body_size = answer_size(megabytes * 1'000'000);
  const Services services = start_services(megabytes * 1'000'000);
  const Run floor = run_list_galleries(services.small_url);
  const Run read = run_list_galleries(services.large_url);
  ::kill(services.process, SIGTERM);
  ::waitpid(services.process, nullptr, 0);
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
