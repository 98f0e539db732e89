// The WebDriver test host: the application's own code with automation allowed and a few
// commands that exist only here, for what the application's commands cannot show.
#include <cstdlib>
#include <string>

#include "commands/command.hpp"
#include "shell/shell.hpp"

namespace varaza {
namespace {

struct EmitArgs {
  std::string event;
  std::uint32_t count = 0;
  static auto json_fields() {
    return std::tuple{json::field("event", &EmitArgs::event),
                      json::field("count", &EmitArgs::count)};
  }
};

struct Tick {
  std::uint32_t index;
  static auto json_fields() { return std::tuple{json::field("index", &Tick::index)}; }
};

// Emits `count` events from its task thread, then answers how many it sent.
Result<std::uint32_t> emit_from_worker(EmitArgs args, const runtime::AppHandle& app) {
  for (std::uint32_t i = 0; i < args.count; ++i)
    emit(app, runtime::Event<Tick>{args.event}, Tick{i});
  return args.count;
}

// Drops its call unanswered, as a careless command would.
void forget_to_answer(CommandCall&) {}

const CommandEntry test_commands[] = {
    {"test_emit_from_worker", CommandMode::task, &run_command<EmitArgs, &emit_from_worker>},
    {"test_forget_to_answer", CommandMode::task, &forget_to_answer},
};

// A page with no script of its own, for tests that speak to the shell themselves.
const shell::ExtraPage test_pages[] = {
    {"/test/blank.html",
     "<!doctype html><html><head><title>blank</title></head><body></body></html>"},
};

std::string test_service_url() {
  const char* url = std::getenv("VARAZA_TEST_SERVICE_URL");
  return url ? url : "";
}

}  // namespace

namespace shell {

// VARAZA_TEST_SERVICE_URL=http://127.0.0.1:<port> sends every service command to a fake
// service; the application itself never reads it.
const ShellProfile& shell_profile() {
  static const ShellProfile profile{.automation_allowed = true,
                                    .page_console_to_stdout = true,
                                    .extra_commands = test_commands,
                                    .extra_pages = test_pages,
                                    .service_url_override = test_service_url()};
  return profile;
}

}  // namespace shell
}  // namespace varaza
