/*
 * Finds the companion files of photos: regular files in the source folder that share a photo's
 * stem and carry one of the user's extra extensions. The typed extensions are first normalised
 * into a lower-case list without repeats. One listing of the source folder then keys each matching
 * file by its stem and lower-cased extension. Each photo's companions are looked up in that index,
 * at most one per extension, in list order.
 */
#include "selection/sidecar_index.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "text/file_name.hpp"
#include "text/lower_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace varaza::selection {
namespace {

// No file name holds a "/", so the first one splits the key unambiguously.
std::string index_key(std::string_view stem, std::string_view extension) {
  std::string key(stem);
  key += '/';
  key += extension;
  return key;
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

ExtensionSet normalize_extensions(const std::vector<std::string>& additional_extensions) {
  ExtensionSet set;
  for (const std::string& typed : additional_extensions) {
    std::string_view text = trim_white_space(typed);
    // Leading dots go after trimming, so " .XMP " becomes "xmp"; a text of dots only ends up empty
    // and is dropped.
    text.remove_prefix(std::min(text.find_first_not_of('.'), text.size()));
    if (text.empty()) continue;
    std::string extension = lower_case(text);
    if (std::find(set.begin(), set.end(), extension) == set.end())
      set.push_back(std::move(extension));
  }
  return set;
}

const SidecarFile* SidecarIndex::find(std::string_view stem, std::string_view extension) const {
  auto found = files_.find(index_key(stem, extension));
  return found == files_.end() ? nullptr : &found->second;
}

void SidecarIndex::insert(std::string_view stem, std::string_view extension, SidecarFile file) {
  // Two names differing only in their extension's case share a key, so the one listed later wins.
  files_.insert_or_assign(index_key(stem, extension), std::move(file));
}

SidecarIndex build_sidecar_index(const FilePath& source_folder, const ExtensionSet& extensions) {
  SidecarIndex index;
  std::unique_ptr<DIR, FolderCloser> folder(::opendir(source_folder.c_str()));
  if (!folder) return index;
  const int folder_fd = ::dirfd(folder.get());
  while (const dirent* entry = ::readdir(folder.get())) {
    std::string_view name = entry->d_name;
    // The name is checked before the metadata (the cheaper test first; same outcome).
    auto [stem, extension] = split_stem_extension(name);
    if (!extension || !is_valid_utf8(name)) continue;
    std::string lowered = lower_case(*extension);
    if (std::find(extensions.begin(), extensions.end(), lowered) == extensions.end()) continue;
    struct stat metadata;
    // Links are followed, so a link to a regular file counts, while directories and broken links
    // are skipped.
    if (::fstatat(folder_fd, entry->d_name, &metadata, 0) != 0 || !S_ISREG(metadata.st_mode))
      continue;
    if (auto path = FilePath::in_folder(source_folder, name)) {
      index.insert(stem, lowered, {std::string(name), std::move(*path)});
    }
  }
  return index;
}

std::vector<const SidecarFile*> sidecar_source_paths_for(std::string_view file_name,
                                                         const SidecarIndex& index,
                                                         const ExtensionSet& extensions) {
  std::vector<const SidecarFile*> companions;
  auto component = plain_file_name(file_name);
  if (!component) return companions;
  std::string_view stem = split_stem_extension(*component).stem;
  for (const std::string& extension : extensions) {
    const SidecarFile* file = index.find(stem, extension);
    // A photo whose own extension is in the list would find itself, as "a.xmp" with "xmp" does, so
    // its own name is never its companion.
    if (file && file->name != *component) companions.push_back(file);
  }
  return companions;
}

}  // namespace varaza::selection
