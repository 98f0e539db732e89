#include "app/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/app_context.hpp"
#include "commands/dispatcher.hpp"
#include "runtime/runtime.hpp"
#include "shell/dialog_plugin.hpp"
#include "shell/opener_plugin.hpp"
#include "shell/shell.hpp"

namespace varaza {
namespace startup {

namespace {

void write_line(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

}  // namespace

void fatal(std::string_view message) {
  write_line(message);
  std::exit(kFatalExitStatus);
}

void fail_to_build(const shell::BuildError& error, void (*tell)(std::string_view)) {
  // The line comes first: it stays in a log even when nobody closes the message.
  write_line("error while running the application: " + error.text);
  if (error.tell_user) tell(error.text);
  std::exit(kFatalExitStatus);
}

Expected<void, std::string> run_on_context_thread(const std::function<void()>& job) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  if (status == 0) {
    status = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          pthread_setname_np(pthread_self(), "app-context");
          (*static_cast<const std::function<void()>*>(data))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&job));
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) return unexpected(std::string(std::strerror(status)));
  pthread_join(thread, nullptr);
  return {};
}

shell::AppContext build_context(shell::AppContext (*build)()) {
  // The context crosses from the context thread to this one once, by value, after the join.
  std::optional<shell::AppContext> context;
  auto started = run_on_context_thread([&] {
    try {
      context.emplace(build());
    } catch (...) {
      // Reported below: the thread ended without a context.
    }
  });
  if (!started) fatal("unable to create thread with 8MiB stack: " + started.error());
  if (!context) fatal("the generated application context failed during its creation");
  return std::move(*context);
}

}  // namespace startup

void run() {
  shell::Builder builder;
  builder.plugin(shell::opener_plugin());
  builder.plugin(shell::dialog_plugin());
  builder.invoke_handler(&dispatch_command);
  shell::AppContext context = startup::build_context(&build_app_context);
  auto app = std::move(builder).build(std::move(context));
  if (!app) startup::fail_to_build(app.error());
  app->run();  // at once when the start was handed over to the window already open
  runtime::shutdown_or_exit(0);
}

}  // namespace varaza
