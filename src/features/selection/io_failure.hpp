#pragma once
// A failed open, copy, write or rename of one destination: the errno (0 when the failure
// has none) and the text the page shows for it; and what the writers read from such
// failures and from looks at entries.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "error/io_error.hpp"

namespace varaza::selection {

struct IoError {
  int errnum = 0;
  std::string text;
};

inline IoError io_failure(int errnum) { return {errnum, io_error_text(errnum)}; }

// Whether two looks at entries (stat, lstat, fstat) found one and the same file.
inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refusals after which another way of doing the same (putting a file in place, copying
// its bytes) may still work.
inline bool unsupported_here(int errnum) {
  return errnum == EINVAL || errnum == ENOSYS || errnum == EOPNOTSUPP || errnum == EPERM;
}

}  // namespace varaza::selection
