#pragma once
// A file written under a temporary name beside its destination and put in place only
// once whole and its writeback to the disk has started, so that no destination is ever seen
// half written, even after a crash or a kill. The temporary name begins with a dot and has
// no extension, so no photo listing, companion index or pre-check can take it for a photo
// or a conflict. Its writer holds a lock on it: a later run tells the leftover of a writer
// that was killed (lock free) from a file being written right now (lock held) and removes
// only the former.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <string_view>

#include "file/unique_fd.hpp"
#include "result/expected.hpp"
#include "selection/io_failure.hpp"
#include "text/file_name.hpp"

namespace varaza::selection {

// Whether `name` is one that PartialFile gives its temporary files.
bool is_partial_file_name(std::string_view name);

class PartialFile {
 public:
  // Created exclusively in the folder of `destination`, with the bits 0666 less the umask.
  [[nodiscard]] static Expected<PartialFile, IoError> create_beside(const FilePath& destination);

  // The moved-from file holds no descriptor, so its destructor leaves the file alone.
  PartialFile(PartialFile&&) noexcept = default;
  PartialFile& operator=(PartialFile&&) = delete;
  ~PartialFile();  // removes the temporary file unless it was put in place

  int fd() const { return fd_.get(); }

  // Gives the file the permission bits of `replaced` when given, and its owner and group
  // where the system lets the process set them (else they stay the process's), starts its
  // writeback to the disk, and renames it over `destination`: what stood there is replaced
  // in one step.
  [[nodiscard]] Expected<void, IoError> place_replacing(const FilePath& destination,
                                                        const struct stat* replaced);
  // Starts the file's writeback to the disk and puts it at `destination` only if nothing
  // stands there, an entry made since the caller looked included; otherwise EEXIST and
  // nothing is replaced.
  [[nodiscard]] Expected<void, IoError> place_without_replacing(const FilePath& destination);

 private:
  PartialFile(FilePath path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  Expected<void, IoError> flush();
  Expected<void, IoError> rename_to(const FilePath& destination);

  FilePath path_;
  UniqueFd fd_;
  bool placed_ = false;
};

// Removes the temporary files that killed writers of this process's user left in `folder`:
// regular files of that user with no other name and no writer at work. Every other entry
// stays, and none but such a file is ever opened. Never fails: what it cannot look at stays.
void remove_partial_leftovers(const FilePath& folder);

}  // namespace varaza::selection
