#pragma once
// For the benchmarks that measure a command's peak memory: the command in a process of its own
// through build/varaza-invoke, and the fake service in another, since a child started by a
// large process would count that process's memory as its own peak.
#include <sys/types.h>

#include <functional>
#include <string>

#include "support/fake_service.hpp"

namespace varaza::bench {

struct ChildRun {
  long peak_bytes;
  std::string output;
};

// Runs `command` with the JSON `args` in a child process, to its end; exits the benchmark when
// it fails.
ChildRun run_command(const std::string& command, const std::string& args);

// A fake service scripted by `script`, in a child process that serves until it is ended.
struct ChildService {
  pid_t process;
  std::string url;
};
ChildService serve_in_child(const std::function<void(testing::FakeService&)>& script);
void stop(const ChildService& service);

double mib(long bytes);

}  // namespace varaza::bench
