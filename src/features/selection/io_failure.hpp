#pragma once
// A failed open, copy, write or rename of one destination: the errno (0 when the failure
// has none) and the text the page shows for it.
#include <string>

#include "error/io_error.hpp"

namespace varaza::selection {

struct IoError {
  int errnum = 0;
  std::string text;
};

inline IoError io_failure(int errnum) { return {errnum, io_error_text(errnum)}; }

}  // namespace varaza::selection
