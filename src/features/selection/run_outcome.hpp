#pragma once
// What an export or download run on the blocking pool gives its command: nothing on
// success (the counts went out in the run's last record), the run's own error, or
// `copyFailed` naming `label` when the job itself failed.
#include <string>
#include <string_view>

#include "error/app_error.hpp"
#include "selection/progress.hpp"

namespace varaza::selection {

[[nodiscard]] Result<void> run_outcome(Expected<Result<FileCounts>, std::string> ran,
                                       std::string_view label, std::string_view task_name);

}  // namespace varaza::selection
