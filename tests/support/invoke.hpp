#pragma once
// Runs this build's varaza-invoke as a separate process, the way the page's calls arrive.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varaza::testing {

struct InvokeOutcome {
  std::vector<nlohmann::ordered_json> events;  // {"event":..., "payload":...} in order
  bool fulfilled = false;
  nlohmann::ordered_json answer;       // the "ok" or "err" value
  std::vector<std::string> raw_lines;  // stdout exactly, line by line
  int exit_status = -1;
};

// `args_json` is passed on standard input; `env` entries ("NAME=value") are added to the
// child's environment.
InvokeOutcome invoke(const std::string& command, const std::string& args_json,
                     const std::vector<std::string>& env = {});

}  // namespace varaza::testing
