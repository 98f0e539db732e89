#pragma once
// Metadata queries that follow symbolic links; a query that fails for any reason (nothing
// there, a dangling link, no permission) answers false.
#include <string>

namespace varaza::selection {

bool path_exists(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

}  // namespace varaza::selection
