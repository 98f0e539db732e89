/*
 * Both functions search backward and return views into the caller's text, which must outlive them.
 */
#include "text/file_name.hpp"

namespace varaza {

std::optional<std::string_view> file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".." needs its own test, since its last dot is at 1, not 0.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace varaza
