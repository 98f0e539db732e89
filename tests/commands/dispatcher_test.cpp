/*
 * Tests the command dispatcher against a table in which each entry names a command, says whether
 * it runs immediately or as a task, and binds an argument struct to a handler through run_command.
 * run_command reads the JSON arguments into the struct by its json_fields. call sends one command
 * through dispatch_with and turns the Reply callback into a future, so both modes are awaited the
 * same way. The tests check that both modes give the same answers, and that bad arguments name the
 * key or the kind of input. They also check that names match exactly, that slow tasks do not hold
 * up a quick one, and that thrown faults still answer.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <latch>
#include <map>
#include <mutex>

#include "runtime/runtime.hpp"
#include "support/invoke.hpp"

namespace varaza {
namespace {

// A required string, a required unsigned count and an optional boolean; a JSON null for "loud" is
// accepted as absent.
struct EchoArgs {
  std::string text;
  std::uint32_t times = 0;
  std::optional<bool> loud;
  static auto json_fields() {
    return std::tuple{json::field("text", &EchoArgs::text), json::field("times", &EchoArgs::times),
                      json::field("loud", &EchoArgs::loud)};
  }
};

Result<std::string> echo(EchoArgs args) {
  // A zero count fails with a path error carrying the text, so error answers can be checked as
  // JSON with a code and a path.
  if (args.times == 0) return unexpected(AppError::with_path(ErrorCode::notADirectory, args.text));
  std::string out;
  for (std::uint32_t i = 0; i < args.times; ++i) out += args.text;
  return out;
}

// Lets the slow tasks finish only once the quick one has been answered.
std::latch* quick_answered = nullptr;

struct NoArgs {
  static auto json_fields() { return std::tuple{}; }
};
// Waits on the latch through quick_answered, which must be set before any slow call is dispatched.
Result<void> slow(NoArgs) {
  quick_answered->wait();
  return {};
}
// Throws out of the handler; the dispatcher must still answer, with a failure naming the command
// and the exception's message.
Result<void> explode(NoArgs) { throw std::runtime_error("boom"); }
Result<void> fault_in_blocking_job(NoArgs) {
  // The exception thrown inside the blocking job comes back as the error of outcome, and its text
  // becomes the detail of the answer.
  auto outcome = runtime::run_blocking([]() -> int { throw std::runtime_error("job died"); });
  return unexpected(AppError::with_detail(ErrorCode::galleryCreateFailed, outcome.error()));
}

const CommandEntry kTable[] = {
    {"echo", CommandMode::immediate, &run_command<EchoArgs, &echo>},
    {"echo_task", CommandMode::task, &run_command<EchoArgs, &echo>},
    {"slow", CommandMode::task, &run_command<NoArgs, &slow>},
    {"explode", CommandMode::task, &run_command<NoArgs, &explode>},
    {"blocking_fault", CommandMode::task, &run_command<NoArgs, &fault_in_blocking_job>},
};

struct Answer {
  bool fulfilled;
  std::string json;
};

// Dispatches `name` and returns a future for its answer.
std::future<Answer> call(const std::string& name, const std::string& args,
                         bool* handled = nullptr) {
  // The Reply callback holds a share of the promise, so it can answer after call has returned,
  // from whatever thread runs a task.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  CommandCall c{name, args, runtime::Reply([promise](bool ok, std::string json) {
                  promise->set_value({ok, std::move(json)});
                }),
                nullptr};
  // dispatch_with returns false for a name the table lacks; nothing then answers, so such a future
  // is never waited on.
  bool was_handled = dispatch_with(kTable, c);
  if (handled) *handled = was_handled;
  return future;
}

TEST(DispatcherTest, ImmediateAndTaskCommandsAnswerAlike) {
  struct Case {
    const char* name;
    const char* args;
    bool fulfilled;
    const char* json;
  };
  const Case cases[] = {
      {"echo", R"({"text":"ab","times":2})", true, R"("abab")"},
      {"echo_task", R"({"text":"ab","times":2,"loud":null})", true, R"("abab")"},
      {"echo", R"({"text":"/p","times":0})", false, R"({"code":"notADirectory","path":"/p"})"},
      {"echo_task", R"({"text":"/p","times":0})", false, R"({"code":"notADirectory","path":"/p"})"},
      {"echo", R"({"times":2})", false,
       R"("invalid args `text` for command `echo`: command echo missing required key text")"},
      {"echo_task", R"({"text":"a","times":"2"})", false,
       R"("invalid args `times` for command `echo_task`: invalid type: string \"2\", expected u32")"},
      {"echo", R"({"text":"a","times":1.0})", false,
       R"("invalid args `times` for command `echo`: invalid type: floating point `1`, expected u32")"},
      {"echo", R"({"text":"a","times":1,"loud":"yes"})", false,
       R"("invalid args `loud` for command `echo`: invalid type: string \"yes\", expected a boolean")"},
  };
  for (const auto& c : cases) {
    // get blocks until the reply arrives, for an immediate command as for a task.
    auto answer = call(c.name, c.args).get();
    EXPECT_EQ(answer.fulfilled, c.fulfilled) << c.name << " " << c.args;
    EXPECT_EQ(answer.json, c.json) << c.name << " " << c.args;
  }
}

// A text that is not one JSON object has no key to name: the refusal says what it is.
TEST(DispatcherTest, ArgumentsThatAreNoObjectAreRefusedAsSuch) {
  using namespace std::string_literals;
  // Parse failures carry the JSON library's own message after this prefix, with line and column of
  // the fault.
  const std::string parse_error = "[json.exception.parse_error.101] parse error at line 1, ";
  struct Case {
    std::string args;
    std::string reason;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected a JSON object"},
      {R"("x")", R"(invalid type: string \"x\", expected a JSON object)"},
      {"null", "invalid type: null, expected a JSON object"},
      {"", parse_error + "column 1: syntax error while parsing value - unexpected end of input; "
                         "expected '[', '{', or a literal"},
      {R"({"text":"a","times":1)", parse_error + "column 22: syntax error while parsing object - "
                                                 "unexpected end of input; expected '}'"},
      {R"("\ud800")",
       parse_error +
           "column 8: syntax error while parsing value - invalid string: surrogate "
           R"(U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"')"},
      {"\xFF"s, parse_error + "column 1: syntax error while parsing value - invalid literal; "
                              "last read: '\uFFFD'"},
      {R"({"text":"a","times":1} x)",
       parse_error + R"(column 24: syntax error while parsing value - invalid literal; )"
                     R"(last read: '1} x'; expected end of input)"},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
      // Even within a member no command reads.
      {R"({"text":"a","times":1,"deep":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "recursion limit exceeded"},
  };
  // Every case is refused the same way by the immediate and the task command; nesting 200 deep is
  // refused even inside a member no command reads.
  for (const char* name : {"echo", "echo_task"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.args.substr(0, 30));
      auto answer = call(name, c.args).get();
      EXPECT_FALSE(answer.fulfilled);
      EXPECT_EQ(answer.json,
                "\"invalid args for command `" + std::string(name) + "`: " + c.reason + "\"");
    }
  }
}

TEST(DispatcherTest, NamesMatchByteForByte) {
  using namespace std::string_literals;
  // A changed case, a trailing space, a prefix, an embedded NUL and the empty name each miss
  // "echo".
  for (const std::string& name : {"Echo"s, "echo "s, "ech"s, "echo\0x"s, ""s}) {
    bool handled = true;
    // The future is dropped unread, since an unhandled call gets no reply.
    auto future = call(name, "{}", &handled);
    EXPECT_FALSE(handled) << '"' << name << '"';
  }
}

TEST(DispatcherTest, LongTasksDoNotHoldUpAShortOne) {
  // Counted down only after the quick answer arrives, so the slow tasks keep waiting until then.
  std::latch latch(1);
  quick_answered = &latch;
  std::vector<std::future<Answer>> slow_answers;
  // Eight slow tasks are dispatched first, and the quick one must still be answered while all of
  // them wait.
  for (int i = 0; i < 8; ++i) slow_answers.push_back(call("slow", "{}"));
  auto quick = call("echo_task", R"({"text":"x","times":1})");
  EXPECT_EQ(quick.get().json, R"("x")");  // would hang if it queued behind the slow ones
  latch.count_down();
  // A successful Result<void> answers with JSON null.
  for (auto& answer : slow_answers) EXPECT_EQ(answer.get().json, "null");
}

TEST(DispatcherTest, FaultsStillAnswerTheCall) {
  auto thrown = call("explode", "{}").get();
  EXPECT_FALSE(thrown.fulfilled);
  EXPECT_EQ(thrown.json, R"("command explode failed: boom")");
  auto job = call("blocking_fault", "{}").get();
  EXPECT_EQ(job.json, R"({"code":"galleryCreateFailed","detail":"job died"})");
}

TEST(DispatcherTest, UnknownCommandThroughTheHarness) {
  for (const char* name : {"List_images", "list_images ", "list_image"}) {
    // Through the harness an unknown name still ends with exit status 0, answering unfulfilled
    // with a not-found message.
    auto outcome = testing::invoke(name, "{}");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_FALSE(outcome.fulfilled);
    EXPECT_EQ(outcome.answer, std::string("Command ") + name + " not found");
  }
}

}  // namespace
}  // namespace varaza
