#include "selection/file_queries.hpp"

#include <sys/stat.h>

namespace varaza::selection {
namespace {

bool query(const std::string& path, struct stat& metadata) {
  return ::stat(path.c_str(), &metadata) == 0;
}

}  // namespace

bool path_exists(const std::string& path) {
  struct stat metadata;
  return query(path, metadata);
}

bool is_directory(const std::string& path) {
  struct stat metadata;
  return query(path, metadata) && S_ISDIR(metadata.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat metadata;
  return query(path, metadata) && S_ISREG(metadata.st_mode);
}

}  // namespace varaza::selection
