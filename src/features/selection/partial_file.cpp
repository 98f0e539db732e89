#include "selection/partial_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

namespace varaza::selection {
namespace {

constexpr std::string_view kPrefix = ".varaza-partial-";
constexpr std::size_t kDigits = 16;  // lower-case hexadecimal, never a "."
constexpr mode_t kFileMode = 0666;   // reduced by the umask
constexpr mode_t kPermissionBits = 0777;
constexpr int kCreateAttempts = 16;

// Names need only be unlikely to clash; the exclusive creation settles a clash anyway.
std::string next_name() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t bits = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'007u +
                       static_cast<std::uint64_t>(now.tv_nsec) +
                       (static_cast<std::uint64_t>(::getpid()) << 40) + (counter++ << 20);
  // splitmix64's finaliser, so that neighbouring inputs give unrelated names.
  bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9u;
  bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebu;
  bits ^= bits >> 31;
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
  return std::string(kPrefix) + digits;
}

// Locks the file just created, for as long as it stays open. False when a clean-up took
// it for a leftover first and removes it. A file system without locks lets no clean-up
// lock it either, so the file is safe unlocked there.
bool locked_for_writing(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  struct stat metadata;
  return ::fstat(fd, &metadata) == 0 && metadata.st_nlink > 0;
}

// What a writer of this process's user leaves when killed: a regular file of that user
// with no other name. Anything else bearing the name (another user's file, a second name
// of a photo, whatever a sync tool copied in) is not ours to remove.
bool could_be_own_leftover(const struct stat& entry, uid_t self) {
  return S_ISREG(entry.st_mode) && entry.st_uid == self && entry.st_nlink == 1;
}

// The earlier copy's owner and group, or failing that its group alone: a user may give a
// file a group they belong to but never another owner. Where neither is allowed, the file
// stays the process's, as any file it creates, and is put in place all the same.
void take_owner_and_group(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return;
  (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

bool is_partial_file_name(std::string_view name) {
  if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + kDigits) return false;
  for (char c : name.substr(kPrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Expected<PartialFile, IoError> PartialFile::create_beside(const FilePath& destination) {
  const std::string folder(folder_part(destination.text()));
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // Neither part holds a NUL.
    FilePath path = FilePath::from_text(folder + next_name()).value();
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
    if (!fd) {
      if (errno != EEXIST) return unexpected(io_failure(errno));
      continue;
    }
    if (locked_for_writing(fd.get())) return PartialFile(std::move(path), std::move(fd));
  }
  // Not EEXIST, which would report the destination as taken.
  return unexpected(io_failure(EAGAIN));
}

PartialFile::~PartialFile() {
  // Removed while still locked, so no clean-up meets a half-removed file.
  if (fd_ && !placed_) ::unlink(path_.c_str());
}

Expected<void, IoError> PartialFile::place_replacing(const FilePath& destination,
                                                     const struct stat* replaced) {
  if (replaced) {
    // The bits are set while the file is surely the process's own; a change of owner after
    // it leaves them as they are (it may clear only setuid and setgid, which are not kept:
    // writing over the file in place would clear them too).
    if (::fchmod(fd(), replaced->st_mode & kPermissionBits) != 0) {
      return unexpected(io_failure(errno));
    }
    take_owner_and_group(fd(), *replaced);
  }
  return flush().and_then([&] { return rename_to(destination); });
}

Expected<void, IoError> PartialFile::place_without_replacing(const FilePath& destination) {
  if (auto flushed = flush(); !flushed) return flushed;
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    placed_ = true;
    return {};
  }
  if (!unsupported_here(errno)) return unexpected(io_failure(errno));
  // Some file systems (NFS) cannot rename without replacing but can give a second name,
  // which refuses an existing entry the same way; the temporary name then goes.
  if (::link(path_.c_str(), destination.c_str()) == 0) return {};
  if (!unsupported_here(errno)) return unexpected(io_failure(errno));
  // Neither (FAT through some drivers, FUSE file systems): only a look just before the
  // rename stands between it and an entry made at that very moment.
  struct stat existing;
  if (::lstat(destination.c_str(), &existing) == 0) return unexpected(io_failure(EEXIST));
  return rename_to(destination);
}

// Starts the writeback of the file's data before its name appears, without waiting for it: where
// the file system writes data ahead of the names that point to it (ext4 by default), a crash
// then shows the old file or the whole new one. Waiting (fdatasync) for every file made
// exports two to three times slower on a plain disk, and a full disk or a killed process
// needs no flush at all: the temporary name already keeps them from a final name.
Expected<void, IoError> PartialFile::flush() {
  if (::sync_file_range(fd(), 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || unsupported_here(errno)) {
    return {};
  }
  return unexpected(io_failure(errno));
}

Expected<void, IoError> PartialFile::rename_to(const FilePath& destination) {
  if (::rename(path_.c_str(), destination.c_str()) != 0) return unexpected(io_failure(errno));
  placed_ = true;
  return {};
}

void remove_partial_leftovers(const FilePath& folder) {
  std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
  if (!listing) return;
  const int folder_fd = ::dirfd(listing.get());
  const uid_t self = ::geteuid();
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!is_partial_file_name(entry->d_name)) continue;
    // Looked at before it is opened: only a file this process could have left is ever
    // opened, never a link, a device or a FIFO that bears the name.
    struct stat named;
    if (::fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !could_be_own_leftover(named, self)) {
      continue;
    }
    // Opened for writing: some file systems (NFS) grant an exclusive lock only then. The
    // entry may have been swapped since the look, so what was opened is looked at again.
    UniqueFd fd(::openat(folder_fd, entry->d_name,
                         O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !same_file(opened, named) ||
        !could_be_own_leftover(opened, self)) {
      continue;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
    // Since the look its writer may have put it in place, or another run removed it.
    if (::fstatat(folder_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(named, opened)) {
      continue;
    }
    ::unlinkat(folder_fd, entry->d_name, 0);
  }
}

}  // namespace varaza::selection
