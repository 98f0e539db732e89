#pragma once
// Small helpers for end-to-end tests of the commands that talk to the service.
#include <nlohmann/json.hpp>
#include <string>

#include "support/fake_service.hpp"
#include "support/invoke.hpp"

namespace varaza::testing {

// The command's answer line exactly as the harness prints it: {"ok":...} or {"err":...}.
inline std::string answer_line(const std::string& command, const nlohmann::ordered_json& args) {
  auto outcome = invoke(command, args.dump());
  return outcome.raw_lines.empty() ? std::string() : outcome.raw_lines.back();
}

// The start of the answer line of a 2xx answer that is not the expected record.
inline std::string decode_failure_prefix(const std::string& code) {
  return R"({"err":{"code":")" + code + R"(","detail":"error decoding response body: )";
}

// The answer line of a fallback case built from a status and a body.
inline std::string status_failure(const std::string& code, const std::string& status_detail) {
  return R"({"err":{"code":")" + code + R"(","detail":)" + nlohmann::json(status_detail).dump() +
         "}}";
}

// `line` is `expected`, or begins with it when `prefix` (texts of the client's reader).
inline bool answer_matches(const std::string& line, const std::string& expected, bool prefix) {
  return prefix ? line.starts_with(expected) : line == expected;
}

inline ScriptedAnswer text_answer(int status, std::string body) {
  return {.status = status, .headers = {{"Content-Type", "text/plain"}}, .body = std::move(body)};
}

}  // namespace varaza::testing
