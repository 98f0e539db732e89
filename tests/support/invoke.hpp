#pragma once
// Runs this build's varaza-invoke as a separate process, the way the page's calls arrive.
#include <cstdint>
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

// invoke with the child's data memory (its heap and private writable mappings) capped at
// `bytes`, so that a command needing more fails there. AddressSanitizer cannot run under
// such a cap: a test using it carries the CTest label address_cap.
InvokeOutcome invoke_within_memory(const std::string& command, const std::string& args_json,
                                   std::uint64_t bytes);

}  // namespace varaza::testing
