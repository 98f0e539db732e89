#pragma once
// The extension rule shared by the photo listing and the choice of decoder.
#include <optional>
#include <string_view>

namespace varaza {

// The part of a file name after its last ".", or none: a name without ".", one whose only
// "." is its first character, and ".." have none. "a.b.JPG" gives "JPG", ".jpg" none, "a."
// the empty extension.
std::optional<std::string_view> file_extension(std::string_view name);

// The last component of a path (everything after its last "/").
std::string_view last_component(std::string_view path);

}  // namespace varaza
