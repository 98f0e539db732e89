#pragma once
// Metadata queries that follow symbolic links; a query that fails for any reason (nothing
// there, a dangling link, no permission) answers false.
#include <string>

#include "error/app_error.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

bool path_exists(const FilePath& path);
bool is_directory(const FilePath& path);
bool is_regular_file(const FilePath& path);

// The source folder of a run, or `notADirectory` whose path is `text` as given.
Result<FilePath> checked_source_folder(const std::string& text);

}  // namespace varaza::selection
