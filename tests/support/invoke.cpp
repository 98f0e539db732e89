/*
 * Runs this build's harness (VARAZA_INVOKE_PATH) through a shell, with the JSON arguments fed on
 * standard input from a temporary file, and reads back all of its standard output. Each output
 * line is parsed as JSON: lines with an "event" key are kept in order, and any other line sets the
 * answer, so a later answer line replaces an earlier one. invoke_within_memory puts a ulimit in
 * front, so the cap applies only to the child shell and the harness.
 */
#include "support/invoke.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace varaza::testing {
namespace {

// Wraps text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `shell_prefix` and then the harness in one shell.
InvokeOutcome run_invoke(const std::string& shell_prefix, const std::string& command,
                         const std::string& args_json, const std::vector<std::string>& env) {
  // mkstemp fills in the six X's in place, so the array must be writable; the same name is used
  // later for the redirect and the unlink.
  char args_path[] = "/tmp/varaza-invoke-args-XXXXXX";
  int fd = mkstemp(args_path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  if (write(fd, args_json.data(), args_json.size()) != static_cast<ssize_t>(args_json.size()))
    throw std::runtime_error("write failed");
  close(fd);

  // The prefix is empty or ends in "&& ", and env passes each quoted NAME=value entry only to the
  // harness's environment.
  std::string line = shell_prefix + "env";
  for (const auto& entry : env) line += " " + shell_quote(entry);
  line += " " + shell_quote(VARAZA_INVOKE_PATH) + " " + shell_quote(command) + " - < " + args_path;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string output;
  char buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  unlink(args_path);

  InvokeOutcome outcome;
  // A child killed by a signal has no exit code, so it is reported as -1.
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    outcome.raw_lines.push_back(text);
    // Every stdout line must be JSON; parse throws on any other line, after raw_lines already
    // holds it.
    auto record = nlohmann::ordered_json::parse(text);
    if (record.contains("event")) {
      outcome.events.push_back(std::move(record));
    } else {
      outcome.fulfilled = record.contains("ok");
      outcome.answer = outcome.fulfilled ? record["ok"] : record["err"];
    }
  }
  return outcome;
}

}  // namespace

InvokeOutcome invoke(const std::string& command, const std::string& args_json,
                     const std::vector<std::string>& env) {
  return run_invoke("", command, args_json, env);
}

// The division truncates, so 1536 bytes becomes a cap of 1 KiB.
InvokeOutcome invoke_within_memory(const std::string& command, const std::string& args_json,
                                   std::uint64_t bytes) {
  // The shell's ulimit counts KiB; it sets the soft and the hard limit.
  return run_invoke("ulimit -d " + std::to_string(bytes / 1024) + " && ", command, args_json, {});
}

}  // namespace varaza::testing
