/*
 * Checks and splits path text by scanning for "/" and "." alone, without looking at the disk.
 * in_folder joins a folder FilePath with the single component that plain_file_name accepts, while
 * from_text rejects only a NUL. The split helpers all cut at the last separator found by rfind.
 */
#include "text/file_name.hpp"

namespace varaza {

std::optional<std::string_view> plain_file_name(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (text.starts_with('/') || text == "." || text.starts_with("./")) return std::nullopt;
  std::optional<std::string_view> component;
  std::size_t start = 0;
  // The loop runs through start == size so the last piece is seen: "a/" gives "a" and then "", and
  // the empty piece is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      // A second non-empty piece, as in "a/b", means more than one component.
      if (component) return std::nullopt;
      component = piece;
    }
    start = end + 1;
  }
  if (!component || *component == "..") return std::nullopt;
  return component;
}

StemAndExtension split_stem_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // dot == 0 keeps ".jpg" whole; ".." needs its own test because rfind finds its second dot at 1.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folder_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::optional<FilePath> FilePath::from_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return FilePath(std::string(text));
}

std::optional<FilePath> FilePath::in_folder(const FilePath& folder, std::string_view name) {
  auto component = plain_file_name(name);
  if (!component) return std::nullopt;
  std::string path = folder.text_;
  if (!path.empty() && !path.ends_with('/')) path += '/';
  path += *component;
  return FilePath(std::move(path));
}

}  // namespace varaza
