/*
 * Lists the image files directly inside one folder. The folder is checked with stat, and the
 * requested extensions are lower-cased into a set. Each readdir entry is kept only if its
 * extension is valid UTF-8, lower-cases to a supported one that was also requested, and stat
 * reports a regular file. Kept entries carry a lossily converted text path and the raw FilePath,
 * and are stably sorted by file name. list_images_command only unpacks its argument struct into
 * list_images.
 */
#include "listing/image_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>

#include "error/io_error.hpp"
#include "text/file_name.hpp"
#include "text/lower_case.hpp"
#include "text/utf8.hpp"

namespace varaza::listing {
namespace {

// An extension must be both in this fixed list and in the caller's list, so a requested "gif"
// alone matches nothing.
constexpr std::array<std::string_view, 6> kSupportedExtensions{"jpg",  "jpeg", "png",
                                                               "webp", "tif",  "tiff"};

// stat follows symbolic links, so a link to a regular file counts, while a link to a directory or
// a dangling link does not.
bool is_regular_file(const FilePath& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Lets the unique_ptr close the directory stream on every return path of list_images.
struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

Result<std::vector<ImageEntry>> list_images(const std::string& folder,
                                            const std::vector<std::string>& extensions) {
  const auto folder_path = FilePath::from_text(folder);
  struct stat status;
  // A folder text that FilePath cannot convert, a path stat cannot reach, and a path that is not a
  // directory all give the same notADirectory error.
  if (!folder_path || ::stat(folder_path->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return unexpected(AppError::with_path(ErrorCode::notADirectory, folder));
  }
  // Lower-casing first makes "JPG" and "jpg" collapse into one member.
  std::set<std::string, std::less<>> requested;
  for (const std::string& extension : extensions) requested.insert(lower_case(extension));

  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder_path->c_str()));
  if (!directory) {
    return unexpected(
        AppError::with_path(ErrorCode::directoryReadFailed, folder, io_error_text(errno)));
  }
  std::vector<ImageEntry> entries;
  // readdir ends the walk on an unreadable entry as on the last one: either way the
  // entries it did return are all there is to list.
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const auto extension = file_extension(name);
    // A name without an extension, or whose extension is not valid UTF-8, is dropped before
    // lower-casing.
    if (!extension || !is_valid_utf8(*extension)) continue;
    const std::string lower = lower_case(*extension);
    if (std::ranges::find(kSupportedExtensions, lower) == kSupportedExtensions.end() ||
        !requested.contains(lower)) {
      continue;
    }
    auto os_path = FilePath::in_folder(*folder_path, name);
    // The joined path is checked on disk, so a subdirectory named like "a.jpg" is left out.
    if (!os_path || !is_regular_file(*os_path)) continue;
    entries.push_back({lossy_utf8(os_path->text()), lossy_utf8(name), std::move(*os_path)});
  }
  // std::less compares the converted fileName strings byte by byte. Two raw names that convert to
  // the same lossy text compare equal, and stable_sort keeps their readdir order.
  std::ranges::stable_sort(entries, std::less<>{}, &ImageEntry::fileName);
  return entries;
}

Result<std::vector<ImageEntry>> list_images_command(ListImagesArgs args) {
  return list_images(args.folder, args.extensions);
}

}  // namespace varaza::listing
