#pragma once
// The one folder whose files a run may never change: the originals. A destination can
// reach one of them through a symbolic or a hard link even when its name is not theirs.
#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/file_name.hpp"

namespace varaza::selection {

class OriginalsGuard {
 public:
  explicit OriginalsGuard(FilePath folder) : folder_(std::move(folder)) {}

  // Whether `target`, the file opened at `destination`, is a file of the folder (links
  // followed) other than the folder's own entry at `destination`: an annotation download
  // may replace its annotation file there, but nothing that is also another name.
  bool protects(const struct stat& target, const FilePath& destination) const;

 private:
  struct Entry {
    dev_t device;
    ino_t inode;
    std::string name;
  };
  // The folder is listed again only once its entries changed, so that a run overwriting
  // many files lists it about once.
  const std::vector<Entry>& entries() const;

  FilePath folder_;
  mutable std::vector<Entry> entries_;
  mutable std::optional<struct timespec> listed_at_;  // the folder's time, while trusted
};

}  // namespace varaza::selection
