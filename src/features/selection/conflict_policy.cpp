#include "selection/conflict_policy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "file/unique_fd.hpp"
#include "selection/io_failure.hpp"
#include "selection/partial_file.hpp"

namespace varaza::selection {
namespace {

constexpr std::size_t kCopyChunk = 256 * 1024;
constexpr int kMaxLinkHops = 40;  // as many as the system itself follows

// Where the bytes go once the policy lets them.
struct Destination {
  FilePath path;                        // the entry created or replaced
  bool replace = false;                 // overwrite
  std::optional<struct stat> replaced;  // the file overwrite replaces, when one is there
};

using Prepared = Expected<std::optional<Destination>, IoError>;  // none: skipped

// What overwrite refuses to replace: a FIFO or device (opening or writing it could hang
// or reach hardware) and the source itself (through a link, the original would go).
// Folders pass, so that the open reports the is-a-directory error.
std::optional<IoError> refuse_overwrite(const struct stat& target, const struct stat* source) {
  if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    return IoError{0, "destination is not a regular file"};
  }
  if (source && same_file(target, *source)) {
    return IoError{0, "destination is the source file itself"};
  }
  return std::nullopt;
}

// The entry a chain of symbolic links at `path` ends in, there or not: overwrite replaces
// the file a link names and keeps the link, as writing through it would.
Expected<FilePath, IoError> link_target(FilePath path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat metadata;
    if (::lstat(path.c_str(), &metadata) != 0 || !S_ISLNK(metadata.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return unexpected(io_failure(errno));
    target.resize(static_cast<std::size_t>(length));
    if (!target.starts_with('/')) target.insert(0, folder_part(path.text()));
    path = FilePath::from_text(target).value();  // a link's text holds no NUL
  }
  return unexpected(io_failure(ELOOP));
}

// The existing destination, once it proved to be a file this write may replace; none when
// nothing is there.
Expected<std::optional<struct stat>, IoError> replaceable_file(const FilePath& path,
                                                               const struct stat* source,
                                                               const OriginalsGuard& originals) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) != 0) return std::optional<struct stat>();
  if (auto refused = refuse_overwrite(existing, source)) return unexpected(std::move(*refused));
  // Opened as for writing in place, so that what could not be written (a read-only file,
  // a folder) is still refused; non-blocking, so a FIFO swapped in cannot hang the open.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::optional<struct stat>();  // removed since
    return unexpected(io_failure(errno));
  }
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) return unexpected(io_failure(errno));
  if (auto refused = refuse_overwrite(opened, source)) return unexpected(std::move(*refused));
  // Judged as opened, so that a link to an original (symbolic or hard) never replaces it.
  if (originals.protects(opened, path)) {
    return unexpected(IoError{0, "destination is another file of the originals folder"});
  }
  return std::optional<struct stat>(opened);
}

Prepared prepare_overwrite(const FilePath& path, const struct stat* source,
                           const OriginalsGuard& originals) {
  return replaceable_file(path, source, originals).and_then([&](std::optional<struct stat> file) {
    return link_target(path).transform([&](FilePath target) {
      return std::optional<Destination>(Destination{std::move(target), true, file});
    });
  });
}

Prepared prepare_destination(const FilePath& path, ConflictPolicy policy, const struct stat* source,
                             const OriginalsGuard& originals) {
  if (policy == ConflictPolicy::overwrite) return prepare_overwrite(path, source, originals);
  struct stat existing;
  if (policy == ConflictPolicy::skip && ::stat(path.c_str(), &existing) == 0) {
    return std::optional<Destination>();
  }
  // Anything there, a dangling link too, is refused before a byte is copied; placing the
  // file refuses an entry made since.
  if (::lstat(path.c_str(), &existing) == 0) return unexpected(io_failure(EEXIST));
  return std::optional<Destination>(Destination{path, false, std::nullopt});
}

Expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(io_failure(errno));
    }
    if (n == 0) return unexpected(IoError{0, "failed to write whole buffer"});
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Kinds of copy_file_range refusal after which plain reads and writes still work.
bool kernel_copy_unsupported(int errnum) { return errnum == EXDEV || unsupported_here(errnum); }

Expected<void, IoError> copy_bytes(int from, int to) {
  for (;;) {
    ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (kernel_copy_unsupported(errno)) break;
    return unexpected(io_failure(errno));
  }
  // Both offsets stand where the kernel copy stopped, so the loop goes on from there.
  std::string buffer(kCopyChunk, '\0');
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(io_failure(errno));
    }
    if (n == 0) return {};
    auto written = write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!written) return written;
  }
}

// Runs `fill` on a temporary file beside the destination and puts it in place once full;
// on any failure the temporary file goes and the destination stays as it was.
template <class Fill>
WriteResult fill_and_place(Prepared prepared, Fill fill) {
  return std::move(prepared).and_then([&](std::optional<Destination> to) -> WriteResult {
    if (!to) return WriteOutcome::skipped;
    auto partial = PartialFile::create_beside(to->path);
    if (!partial) return unexpected(std::move(partial).error());
    if (auto filled = fill(partial->fd()); !filled) return unexpected(std::move(filled).error());
    auto placed = to->replace
                      ? partial->place_replacing(to->path, to->replaced ? &*to->replaced : nullptr)
                      : partial->place_without_replacing(to->path);
    return std::move(placed).transform([] { return WriteOutcome::written; });
  });
}

}  // namespace

ConflictSets::ConflictSets(const std::vector<std::string>& overwrite_names,
                           const std::vector<std::string>& skip_names)
    : overwrite_(overwrite_names.begin(), overwrite_names.end()),
      skip_(skip_names.begin(), skip_names.end()) {}

ConflictPolicy ConflictSets::policy_for(std::string_view name) const {
  if (overwrite_.contains(name)) return ConflictPolicy::overwrite;
  if (skip_.contains(name)) return ConflictPolicy::skip;
  return ConflictPolicy::fail;
}

WriteResult copy_with_conflict_policy(const FilePath& source, const FilePath& destination,
                                      ConflictPolicy policy, const OriginalsGuard& originals) {
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from) return unexpected(io_failure(errno));
  struct stat source_stat;
  if (::fstat(from.get(), &source_stat) != 0) return unexpected(io_failure(errno));
  return fill_and_place(prepare_destination(destination, policy, &source_stat, originals),
                        [&](int to) { return copy_bytes(from.get(), to); });
}

WriteResult write_bytes_with_conflict_policy(const FilePath& destination, std::string_view bytes,
                                             ConflictPolicy policy,
                                             const OriginalsGuard& originals) {
  return fill_and_place(prepare_destination(destination, policy, nullptr, originals),
                        [&](int to) { return write_all(to, bytes); });
}

AppError to_app_error(const IoError& error, std::string exists_name, std::string failed_name) {
  if (error.errnum == EEXIST)
    return AppError::with_file(ErrorCode::destinationFileExists, std::move(exists_name));
  return AppError::with_file(ErrorCode::copyFailed, std::move(failed_name), error.text);
}

}  // namespace varaza::selection
