/*
 * Folds a pool job's outcome into a command result: a job failure becomes copyFailed naming the
 * label, a run's own error passes through, and the counts are dropped.
 */
#include "selection/run_outcome.hpp"

namespace varaza::selection {

Result<void> run_outcome(Expected<Result<FileCounts>, std::string> ran, std::string_view label,
                         std::string_view task_name) {
  return std::move(ran)
      .transform_error([&](std::string failure) {
        return AppError::with_file(ErrorCode::copyFailed, std::string(label),
                                   std::string(task_name) + " task failed: " + failure);
      })
      .and_then([](Result<FileCounts> counts) {
        return std::move(counts).transform([](const FileCounts&) {});
      });
}

}  // namespace varaza::selection
