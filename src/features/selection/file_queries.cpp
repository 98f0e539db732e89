/*
 * Answers questions about a path with one stat each, and turns a folder text into the checked
 * source folder of a run.
 */
#include "selection/file_queries.hpp"

#include <sys/stat.h>

namespace varaza::selection {
namespace {

bool query(const FilePath& path, struct stat& metadata) {
  return ::stat(path.c_str(), &metadata) == 0;
}

}  // namespace

bool path_exists(const FilePath& path) {
  struct stat metadata;
  return query(path, metadata);
}

bool is_directory(const FilePath& path) {
  struct stat metadata;
  return query(path, metadata) && S_ISDIR(metadata.st_mode);
}

bool is_regular_file(const FilePath& path) {
  struct stat metadata;
  return query(path, metadata) && S_ISREG(metadata.st_mode);
}

Result<FilePath> checked_source_folder(const std::string& text) {
  auto folder = FilePath::from_text(text);
  // A text that is no path and a path that stat cannot show as a folder both end in this same
  // error.
  if (!folder || !is_directory(*folder)) {
    return unexpected(AppError::with_path(ErrorCode::notADirectory, text));
  }
  return std::move(*folder);
}

}  // namespace varaza::selection
