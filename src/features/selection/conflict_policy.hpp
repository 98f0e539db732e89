#pragma once
// How one destination is written when something may already stand there: never replaced
// unless the user said so. One file at a time; no events, no state.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "selection/originals_guard.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

enum class ConflictPolicy {
  Fail,       // create exclusively; anything at the path (a dangling link too) is EEXIST
  Overwrite,  // create, or truncate what is there (following a link)
  Skip,       // leave an existing entry alone, else create exclusively
};

// The user's per-name answers of one run, compared byte for byte.
class ConflictSets {
 public:
  ConflictSets(const std::vector<std::string>& overwrite_names,
               const std::vector<std::string>& skip_names);
  // Overwrite wins over Skip; a name in neither list gets Fail.
  ConflictPolicy policy_for(std::string_view name) const;

 private:
  std::set<std::string, std::less<>> overwrite_;
  std::set<std::string, std::less<>> skip_;
};

// A failed open, copy or write: the errno (0 when the failure has none) and its text.
struct IoError {
  int errnum = 0;
  std::string text;
};

enum class WriteOutcome { written, skipped };
using WriteResult = Expected<WriteOutcome, IoError>;

// Streams `source` into `destination`. The source is opened first, so an unreadable
// source fails even where Skip would skip. Under Overwrite an existing destination that
// is the source itself, a file `originals` protects, or not a regular file fails before
// anything is truncated. A failure part-way leaves the destination as far as it was
// written.
[[nodiscard]] WriteResult copy_with_conflict_policy(const FilePath& source,
                                                    const FilePath& destination,
                                                    ConflictPolicy policy,
                                                    const OriginalsGuard& originals);

// Writes `bytes` (possibly none) as the whole content of `destination`.
[[nodiscard]] WriteResult write_bytes_with_conflict_policy(const FilePath& destination,
                                                           std::string_view bytes,
                                                           ConflictPolicy policy,
                                                           const OriginalsGuard& originals);

// EEXIST gives `destinationFileExists` {exists_name}; anything else `copyFailed`
// {failed_name, the error's text}.
AppError to_app_error(const IoError& error, std::string exists_name, std::string failed_name);
inline AppError to_app_error(const IoError& error, const std::string& file_name) {
  return to_app_error(error, file_name, file_name);
}

}  // namespace varaza::selection
