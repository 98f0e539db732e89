#pragma once
// The paths the selection's file tests write to, and the guard of most of their writes.
#include <string>

#include "selection/originals_guard.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

// A test's path holds no NUL.
inline FilePath at(const std::string& text) { return FilePath::from_text(text).value(); }

// Most cases write where no originals folder is: a guard of a folder that does not exist.
inline const OriginalsGuard& no_originals() {
  static const OriginalsGuard guard(at("/nonexistent/originals"));
  return guard;
}

}  // namespace varaza::selection
