#pragma once
// The naming rules: plain file names that the page or the service hands us and that end up
// under one of the user's folders, stems and extensions. Nothing here touches the disk.
#include <optional>
#include <string>
#include <string_view>

namespace varaza {

// The single component of a plain file name, or none. A plain name does not begin with
// "/", is not "." and does not begin with "./", and split at "/" (empty and "." pieces
// dropped) leaves exactly one piece, which is not "..". "IMG_1.jpg/" gives "IMG_1.jpg";
// "", "..", "./x", "/x", "a/b" give none. Join only this component to a folder.
std::optional<std::string_view> plain_file_name(std::string_view text);

struct StemAndExtension {
  std::string_view stem;
  std::optional<std::string_view> extension;  // empty when the name ends in "."
};

// Splits at the last "."; a name without ".", one whose only "." is its first character,
// and ".." have no extension and are all stem. "archive.tar.gz" -> ("archive.tar", "gz"),
// ".jpg" -> (".jpg", none), "a." -> ("a", "").
StemAndExtension split_stem_extension(std::string_view name);

// The extension part of split_stem_extension: "a.b.JPG" gives "JPG".
inline std::optional<std::string_view> file_extension(std::string_view name) {
  return split_stem_extension(name).extension;
}

// The last component of a path (everything after its last "/").
std::string_view last_component(std::string_view path);

// `folder` joined with `name` by one "/" (none added when the folder is empty or already
// ends in "/").
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace varaza
