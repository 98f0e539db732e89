#pragma once
// The naming rules: plain file names that the page or the service hands us and that end up
// under one of the user's folders, stems and extensions. Nothing here touches the disk.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varaza {

// The single component of a plain file name, or none. A plain name holds no NUL, does not
// begin with "/", is not "." and does not begin with "./", and split at "/" (empty and "."
// pieces dropped) leaves exactly one piece, which is not "..". "IMG_1.jpg/" gives
// "IMG_1.jpg"; "", "..", "./x", "/x", "a/b" give none. Join only this component to a folder.
std::optional<std::string_view> plain_file_name(std::string_view text);

// The detail given when a path holds a NUL and so cannot be handed to the system.
inline constexpr std::string_view kNulInPathText = "file name contained an unexpected NUL byte";

// A path as the system is given it. The system reads a name up to its first NUL, so a
// text holding one would open another file than the one the code reasons about; a
// FilePath holds none, and every file the native side opens or looks at is named by one.
class FilePath {
 public:
  // `text` unchanged (a folder or file the user picked), or none when it holds a NUL.
  [[nodiscard]] static std::optional<FilePath> from_text(std::string_view text);
  // `folder` joined by one "/" (none added when it is empty or ends in "/") with the single
  // component of `name`, or none when `name` is not a plain file name.
  [[nodiscard]] static std::optional<FilePath> in_folder(const FilePath& folder,
                                                         std::string_view name);

  const std::string& text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool operator==(const FilePath&) const = default;

 private:
  explicit FilePath(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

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

// The folder part of a path: everything up to and including its last "/" (empty when it
// has none), so that appending a name gives a sibling of the path's last component.
std::string_view folder_part(std::string_view path);

}  // namespace varaza
