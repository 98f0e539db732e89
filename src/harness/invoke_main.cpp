// varaza-invoke NAME [ARGS_JSON|-]: runs one command through the application's own
// routing without a window, for tests from outside the process. Prints one line per
// event, then {"ok":...} or {"err":...}.
// varaza-invoke --describe: prints the contract with the page (commands, events, errors).
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <mutex>
#include <string>

#include "commands/dispatcher.hpp"
#include "json/string_literal.hpp"
#include "runtime/runtime.hpp"

namespace {

std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class PrintingSink : public varaza::runtime::EventSink {
 public:
  void deliver(std::string_view event, std::string payload_json) override {
    std::string line = "{\"event\":";
    varaza::json::append_json_string(line, event);
    line += ",\"payload\":" + payload_json + "}";
    print_line(line);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: varaza-invoke NAME [ARGS_JSON|-] | --describe\n";
    return 2;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--describe") {
    std::cout << varaza::describe_contract().dump(2) << '\n';
    return 0;
  }
  std::string args = argc == 3 ? argv[2] : "{}";
  if (args == "-") args.assign(std::istreambuf_iterator<char>(std::cin), {});

  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  varaza::runtime::Reply reply([&](bool fulfilled, std::string json) {
    print_line(std::string(fulfilled ? "{\"ok\":" : "{\"err\":") + json + "}");
    std::lock_guard lock(mutex);
    done = true;
    answered.notify_all();
  });
  varaza::handle_command_call(
      {argv[1], std::move(args), std::move(reply), std::make_shared<PrintingSink>()});
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return done; });
  lock.unlock();
  varaza::runtime::shutdown_or_exit(0);
  return 0;
}
