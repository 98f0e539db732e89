/*
 * Tests AppError's two JSON forms: to_json_text writes fields in declared order, and the value
 * from to_command_error dumps with sorted keys. It also tests the code-to-shape table, the fatal
 * check on fields a code does not carry, the error member appended into progress records, and
 * clone.
 */
#include "error/app_error.hpp"

#include <gtest/gtest.h>

namespace varaza {
namespace {

struct FormCase {
  AppError error;
  std::string text;   // declared order
  std::string value;  // sorted by key, as the page receives it
};

// Holds a quote, a backslash, a line break and a two-byte UTF-8 character; the expected texts
// escape the first three and keep the character as it is.
const std::string kTricky = "quote \" backslash \\ line\nbreak caf\xC3\xA9";

TEST(AppErrorTest, BothJsonFormsKeepEveryText) {
  // An empty detail, as in the copyFailed case, is still written, while a detail not given is left
  // out, as for notADirectory.
  const FormCase cases[] = {
      {AppError(ErrorCode::exportOutputSameAsSource), R"({"code":"exportOutputSameAsSource"})",
       R"({"code":"exportOutputSameAsSource"})"},
      {AppError::with_path(ErrorCode::directoryReadFailed, "/p", "d"),
       R"({"code":"directoryReadFailed","path":"/p","detail":"d"})",
       R"({"code":"directoryReadFailed","detail":"d","path":"/p"})"},
      {AppError::with_file(ErrorCode::copyFailed, "a.jpg", ""),
       R"({"code":"copyFailed","fileName":"a.jpg","detail":""})",
       R"({"code":"copyFailed","detail":"","fileName":"a.jpg"})"},
      {AppError::with_path(ErrorCode::notADirectory, "/x"),
       R"({"code":"notADirectory","path":"/x"})", R"({"code":"notADirectory","path":"/x"})"},
      {AppError::with_detail(ErrorCode::galleryCreateFailed, kTricky),
       R"({"code":"galleryCreateFailed","detail":"quote \" backslash \\ line\nbreak café"})",
       R"({"code":"galleryCreateFailed","detail":"quote \" backslash \\ line\nbreak café"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_json_text(), c.text);
    // A clone is passed because to_command_error consumes its argument; nlohmann::json keeps
    // object keys sorted, hence the second order.
    EXPECT_EQ(to_command_error(c.error.clone()).dump(), c.value);
  }
  // Parsing the escaped text back must give kTricky byte for byte.
  auto round_trip = nlohmann::json::parse(cases[4].error.to_json_text());
  EXPECT_EQ(round_trip["detail"], kTricky);
}

TEST(AppErrorTest, EveryCaseHasItsShapeInDeclaredOrder) {
  EXPECT_EQ(shape_of(ErrorCode::notADirectory).code, "notADirectory");
  EXPECT_EQ(shape_of(ErrorCode::destinationFileExists).code, "destinationFileExists");
  // destinationFileExists must be the last code, so the loop below visits every code from 0 to
  // kErrorCodeCount − 1.
  EXPECT_EQ(static_cast<int>(ErrorCode::destinationFileExists) + 1, kErrorCodeCount);
  for (int i = 0; i < kErrorCodeCount; ++i) {
    auto code = static_cast<ErrorCode>(i);
    std::string text = AppError(code).to_json_text();
    EXPECT_EQ(text.find("{\"code\":\"" + std::string(shape_of(code).code) + "\""), 0u) << text;
  }
}

// Only the shapes' own fields: checked in every build, the tests' included.
TEST(AppErrorDeathTest, ACaseGivenAFieldItDoesNotCarryStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    ErrorCode code;
    ErrorFields fields;
    const char* message;
  };
  // For copyFailed, given both a path and a file name, the expected message names only the path.
  const Case cases[] = {
      {ErrorCode::notADirectory, {.detail = "d"}, "AppError notADirectory cannot carry detail"},
      {ErrorCode::unauthorized, {.path = "p"}, "AppError unauthorized cannot carry path"},
      {ErrorCode::copyFailed,
       {.path = "p", .file_name = "f"},
       "AppError copyFailed cannot carry path"},
      {ErrorCode::logoEmpty, {.file_name = "f"}, "AppError logoEmpty cannot carry fileName"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH({ AppError error(c.code, c.fields); }, c.message);
  }
}

TEST(AppErrorTest, ErrorMemberForProgressRecords) {
  std::string out = "{\"status\":\"fileFailed\"";
  // With true a comma precedes the member, for appending after another one; with false it is
  // written bare, as below.
  AppError::with_file(ErrorCode::destinationFileExists, "a").append_error_member(out, true);
  out += "}";
  EXPECT_EQ(out,
            R"({"status":"fileFailed","error":{"code":"destinationFileExists","fileName":"a"}})");
  std::string alone;
  AppError(ErrorCode::unauthorized).append_error_member(alone, false);
  EXPECT_EQ(alone, R"("error":{"code":"unauthorized"})");
}

TEST(AppErrorTest, CloneLeavesTheOriginalIntact) {
  const AppError entry(ErrorCode::invalidLanguage);
  AppError answered = entry.clone();
  (void)to_command_error(std::move(answered));
  EXPECT_EQ(entry.to_json_text(), R"({"code":"invalidLanguage"})");
}

}  // namespace
}  // namespace varaza
