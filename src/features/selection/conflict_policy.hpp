#pragma once
// How one destination is written when something may already stand there: never replaced
// unless the user said so, and never seen before it is whole. One file at a time; no
// events, no state.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "selection/io_failure.hpp"
#include "selection/originals_guard.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

enum class ConflictPolicy {
  fail,       // create exclusively; anything at the path (a dangling link too) is EEXIST
  overwrite,  // replace what is there in one step (the file a link names, the link kept)
  skip,       // leave an existing entry alone, else create exclusively
};

// The user's per-name answers of one run, compared byte for byte.
class ConflictSets {
 public:
  ConflictSets(const std::vector<std::string>& overwrite_names,
               const std::vector<std::string>& skip_names);
  // overwrite wins over skip; a name in neither list gets fail.
  ConflictPolicy policy_for(std::string_view name) const;

 private:
  std::set<std::string, std::less<>> overwrite_;
  std::set<std::string, std::less<>> skip_;
};

enum class WriteOutcome { written, skipped };
using WriteResult = Expected<WriteOutcome, IoError>;

// Streams `source` into `destination`, through a temporary file beside it whose writeback
// to the disk has started before it is put in place, so that a failure at any point (the
// process killed included) leaves the destination as it was: absent, or its earlier content
// byte for byte. The source is opened first, so an unreadable source fails even where skip
// would skip. Under overwrite an existing destination that is the source itself, a file
// `originals` protects, or not a regular file fails before anything is written; the copy
// that replaces it keeps its permission bits, and its owner and group where the system
// lets the process set them.
[[nodiscard]] WriteResult copy_with_conflict_policy(const FilePath& source,
                                                    const FilePath& destination,
                                                    ConflictPolicy policy,
                                                    const OriginalsGuard& originals);

// Writes `bytes` (possibly none) as the whole content of `destination`, the same way.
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
