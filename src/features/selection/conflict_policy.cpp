#include "selection/conflict_policy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "error/io_error.hpp"
#include "file/unique_fd.hpp"

namespace varaza::selection {
namespace {

constexpr mode_t kFileMode = 0666;  // reduced by the umask
constexpr std::size_t kCopyChunk = 256 * 1024;

IoError io_error(int errnum) { return {errnum, io_error_text(errnum)}; }

using Opened = Expected<std::optional<UniqueFd>, IoError>;  // none: skipped

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What Overwrite refuses to truncate: a FIFO or device (opening or writing it could hang
// or reach hardware) and the source itself (truncating would empty the original).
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

Opened open_for_overwrite(const FilePath& path, const struct stat* source,
                          const OriginalsGuard& originals) {
  struct stat existing;
  const bool existed = ::stat(path.c_str(), &existing) == 0;
  if (existed) {
    if (auto refused = refuse_overwrite(existing, source)) return unexpected(std::move(*refused));
  }
  // Non-blocking, so an entry swapped for a FIFO after the check cannot hang the open;
  // the flag means nothing for the regular file that is then required.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, kFileMode));
  if (!fd) return unexpected(io_error(errno));
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0) return unexpected(io_error(errno));
  if (auto refused = refuse_overwrite(opened, source)) return unexpected(std::move(*refused));
  // A file the open created is no original; one that was there is judged as opened, so
  // that a link to an original (symbolic or hard) never gets it emptied.
  if (existed && originals.protects(opened, path)) {
    return unexpected(IoError{0, "destination is another file of the originals folder"});
  }
  if (::ftruncate(fd.get(), 0) != 0) return unexpected(io_error(errno));
  return std::optional<UniqueFd>(std::move(fd));
}

Opened open_destination(const FilePath& path, ConflictPolicy policy, const struct stat* source,
                        const OriginalsGuard& originals) {
  if (policy == ConflictPolicy::Overwrite) return open_for_overwrite(path, source, originals);
  if (policy == ConflictPolicy::Skip) {
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0) return std::optional<UniqueFd>();
  }
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
  if (!fd) return unexpected(io_error(errno));
  return std::optional<UniqueFd>(std::move(fd));
}

Expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(io_error(errno));
    }
    if (n == 0) return unexpected(IoError{0, "failed to write whole buffer"});
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Kinds of copy_file_range refusal after which plain reads and writes still work.
bool kernel_copy_unsupported(int errnum) {
  return errnum == EXDEV || errnum == ENOSYS || errnum == EINVAL || errnum == EOPNOTSUPP ||
         errnum == EPERM;
}

Expected<void, IoError> copy_bytes(int from, int to) {
  for (;;) {
    ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (kernel_copy_unsupported(errno)) break;
    return unexpected(io_error(errno));
  }
  // Both offsets stand where the kernel copy stopped, so the loop goes on from there.
  std::string buffer(kCopyChunk, '\0');
  for (;;) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(io_error(errno));
    }
    if (n == 0) return {};
    auto written = write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!written) return written;
  }
}

// Runs `fill` on the destination just opened; one the policy skipped stays untouched.
template <class Fill>
WriteResult fill_opened(Opened opened, Fill fill) {
  return std::move(opened).and_then([&](std::optional<UniqueFd> to) -> WriteResult {
    if (!to) return WriteOutcome::skipped;
    return fill(to->get()).transform([] { return WriteOutcome::written; });
  });
}

}  // namespace

ConflictSets::ConflictSets(const std::vector<std::string>& overwrite_names,
                           const std::vector<std::string>& skip_names)
    : overwrite_(overwrite_names.begin(), overwrite_names.end()),
      skip_(skip_names.begin(), skip_names.end()) {}

ConflictPolicy ConflictSets::policy_for(std::string_view name) const {
  if (overwrite_.contains(name)) return ConflictPolicy::Overwrite;
  if (skip_.contains(name)) return ConflictPolicy::Skip;
  return ConflictPolicy::Fail;
}

WriteResult copy_with_conflict_policy(const FilePath& source, const FilePath& destination,
                                      ConflictPolicy policy, const OriginalsGuard& originals) {
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from) return unexpected(io_error(errno));
  struct stat source_stat;
  if (::fstat(from.get(), &source_stat) != 0) return unexpected(io_error(errno));
  return fill_opened(open_destination(destination, policy, &source_stat, originals),
                     [&](int to) { return copy_bytes(from.get(), to); });
}

WriteResult write_bytes_with_conflict_policy(const FilePath& destination, std::string_view bytes,
                                             ConflictPolicy policy,
                                             const OriginalsGuard& originals) {
  return fill_opened(open_destination(destination, policy, nullptr, originals),
                     [&](int to) { return write_all(to, bytes); });
}

AppError to_app_error(const IoError& error, std::string exists_name, std::string failed_name) {
  if (error.errnum == EEXIST) return AppError::with_file(ErrorCode::destinationFileExists, std::move(exists_name));
  return AppError::with_file(ErrorCode::copyFailed, std::move(failed_name), error.text);
}

}  // namespace varaza::selection
