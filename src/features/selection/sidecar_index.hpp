#pragma once
// Companion files: files of the source folder with a selected photo's stem and one of
// the extensions the user typed (raw files beside JPEGs). Reads the disk, reports no
// error: whatever cannot be read counts as absent.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/file_name.hpp"

namespace varaza::selection {

// Trimmed of Unicode white space, leading "." removed, Unicode lower-cased; empty
// entries and duplicates dropped. Kept in the order first typed.
using ExtensionSet = std::vector<std::string>;
ExtensionSet normalize_extensions(const std::vector<std::string>& additional_extensions);

struct SidecarFile {
  std::string name;  // as listed, valid UTF-8
  FilePath path;     // the source folder joined with the name
};

// The source folder's regular files (links followed) whose lower-cased extension is in
// the set, by (stem, lower-cased extension); of two with one key the later listed wins.
class SidecarIndex {
 public:
  const SidecarFile* find(std::string_view stem, std::string_view extension) const;
  void insert(std::string_view stem, std::string_view extension, SidecarFile file);
  bool empty() const { return files_.empty(); }

 private:
  std::unordered_map<std::string, SidecarFile> files_;
};

// Lists `source_folder` once; an unlistable folder gives an empty index.
SidecarIndex build_sidecar_index(const FilePath& source_folder, const ExtensionSet& extensions);

// The companions of one photo, at most one per extension, never the photo itself; none
// when `file_name` is not a plain file name. The entries point into `index`.
std::vector<const SidecarFile*> sidecar_source_paths_for(std::string_view file_name,
                                                         const SidecarIndex& index,
                                                         const ExtensionSet& extensions);

}  // namespace varaza::selection
