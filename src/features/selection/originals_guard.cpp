#include "selection/originals_guard.hpp"

#include <dirent.h>
#include <time.h>

#include <memory>
#include <string_view>

namespace varaza::selection {
namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

const std::vector<OriginalsGuard::Entry>& OriginalsGuard::entries() const {
  // Adding, removing or renaming an entry, and so replacing a link, changes the folder's
  // modification time.
  struct stat folder;
  if (::stat(folder_.c_str(), &folder) != 0) {
    entries_.clear();
    listed_at_.reset();
    return entries_;
  }
  if (listed_at_ && same_time(*listed_at_, folder.st_mtim)) return entries_;
  // The folder's time comes from this coarse clock. A change made later within the tick
  // of the last one would leave the time as it is, so such a listing serves once only.
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (earlier(folder.st_mtim, now)) {
    listed_at_ = folder.st_mtim;
  } else {
    listed_at_.reset();
  }
  entries_.clear();
  std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder_.c_str()));
  if (!listing) return entries_;
  const int folder_fd = ::dirfd(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat metadata;
    if (::fstatat(folder_fd, entry->d_name, &metadata, 0) != 0) continue;
    entries_.push_back({metadata.st_dev, metadata.st_ino, std::string(name)});
  }
  return entries_;
}

bool OriginalsGuard::protects(const struct stat& target, const FilePath& destination) const {
  for (const Entry& entry : entries()) {
    if (entry.device != target.st_dev || entry.inode != target.st_ino) continue;
    if (FilePath::in_folder(folder_, entry.name) != destination) return true;
  }
  return false;
}

}  // namespace varaza::selection
