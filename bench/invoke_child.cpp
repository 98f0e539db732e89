/*
 * Starts the two children a memory benchmark needs: run_command spawns build/varaza-invoke with a
 * command name and "-", feeds the JSON arguments from a file on its standard input, captures its
 * standard output in another file, and reads the child's peak resident size from wait4;
 * serve_in_child forks a process that sets up a scripted fake service, sends its URL back through
 * a pipe and then idles. A caller starts its services first, puts each URL into the arguments of
 * run_command, and ends each service with stop.
 */
#include "invoke_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace varaza::bench {

ChildRun run_command(const std::string& command, const std::string& args) {
  // Both file names come from the benchmark's own process id; calls in one process reuse them,
  // which works because each call waits for its child and removes the files before returning.
  const std::string args_path = "/tmp/varaza-bench-args-" + std::to_string(::getpid());
  const std::string output_path = "/tmp/varaza-bench-out-" + std::to_string(::getpid());
  std::ofstream(args_path) << args;

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Descriptor 0 is the arguments file and descriptor 1 the output file; the "-" argument below is
  // passed so that varaza-invoke reads from standard input.
  posix_spawn_file_actions_addopen(&files, 0, args_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string name = command;
  char from_stdin[] = "-";
  std::string program = VARAZA_INVOKE;
  char* argv[] = {program.data(), name.data(), from_stdin, nullptr};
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
  // On Linux ru_maxrss is in kibibytes, so multiplying by 1024 gives bytes; the output is read in
  // full before the files are removed.
  ChildRun run{usage.ru_maxrss * 1024, std::string(std::istreambuf_iterator<char>(in), {})};
  std::remove(args_path.c_str());
  std::remove(output_path.c_str());
  // The files are gone before this check, so a failed command leaves nothing behind; its captured
  // output is printed first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the command failed: %s\n", run.output.c_str());
    std::exit(1);
  }
  return run;
}

ChildService serve_in_child(const std::function<void(testing::FakeService&)>& script) {
  int channel[2];
  if (::pipe(channel) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child < 0) std::exit(1);
  // The child runs the script on its own service, writes the URL with a closing newline, then
  // pauses until stop sends SIGTERM.
  if (child == 0) {
    ::close(channel[0]);
    testing::FakeService service;
    script(service);
    const std::string url = service.url() + "\n";
    if (::write(channel[1], url.data(), url.size()) != static_cast<ssize_t>(url.size())) _exit(1);
    for (;;) ::pause();
  }
  ::close(channel[1]);
  std::string url;
  char c;
  while (::read(channel[0], &c, 1) == 1 && c != '\n') url += c;
  ::close(channel[0]);
  if (url.empty()) std::exit(1);
  return {child, url};
}

void stop(const ChildService& service) {
  ::kill(service.process, SIGTERM);
  ::waitpid(service.process, nullptr, 0);
}

// Divides by 1,048,576; for example 52,428,800 bytes gives 50.0.
double mib(long bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace varaza::bench
