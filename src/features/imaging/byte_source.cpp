/*
 * Gives decoders random and sequential access to bytes held either in a caller's memory span or
 * behind an open file descriptor. ByteSource fixes its backing when made: memory() is set only
 * when no file is open, and read_at either copies from memory or loops pread. SequentialReader
 * hands memory pieces out directly as subspans, while for a file it refills a 64 KiB buffer
 * through read_at each time everything buffered has been handed out. In both cases position_
 * tracks the logical offset.
 */
#include "imaging/byte_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "error/io_error.hpp"

namespace varaza::imaging {

ByteSource ByteSource::of(std::span<const std::uint8_t> bytes) {
  ByteSource source;
  source.memory_ = bytes;
  source.size_ = bytes.size();
  return source;
}

Expected<ByteSource, std::string> ByteSource::open(const FilePath& path) {
  ByteSource source;
  source.fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.fd_) return unexpected(io_error_text(errno));
  struct stat status;
  if (::fstat(source.fd_.get(), &status) != 0) return unexpected(io_error_text(errno));
  if (S_ISDIR(status.st_mode)) return unexpected(io_error_text(EISDIR));
  // A negative st_size is taken as an empty file.
  source.size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
  return source;
}

std::optional<std::span<const std::uint8_t>> ByteSource::memory() const {
  // An open file takes precedence and memory_ stays empty, so callers must go through read_at.
  if (fd_) return std::nullopt;
  return memory_;
}

Expected<std::size_t, std::string> ByteSource::read_at(std::uint64_t offset,
                                                       std::span<std::uint8_t> out) const {
  if (!fd_) {
    // An empty span may hold no address, which memcpy must not be given even for 0 bytes.
    if (out.empty() || offset >= memory_.size()) return std::size_t{0};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), memory_.size() - offset));
    std::memcpy(out.data(), memory_.data() + offset, n);
    return n;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    // A read interrupted by a signal is retried at the same offset rather than failing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(io_error_text(errno));
    // Zero means the file ended; the count so far is returned, short of out.size().
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

SequentialReader::SequentialReader(const ByteSource& source)
    : source_(source),
      buffer_(source.memory() ? nullptr : std::make_unique<std::uint8_t[]>(kBufferSize)) {}

Expected<std::span<const std::uint8_t>, std::string> SequentialReader::next(std::size_t wanted) {
  if (const auto memory = source_.memory()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
        wanted, memory->size() - std::min<std::uint64_t>(position_, memory->size())));
    const std::span<const std::uint8_t> piece =
        n == 0 ? std::span<const std::uint8_t>{}
               : memory->subspan(static_cast<std::size_t>(position_), n);
    position_ += n;
    return piece;
  }
  // Refills only when the buffer is spent, so a piece never spans two reads: wanting 100 bytes
  // with 30 buffered returns just those 30.
  if (used_ == buffered_) {
    auto read = source_.read_at(position_, {buffer_.get(), kBufferSize});
    if (!read) return unexpected(std::move(read).error());
    buffered_ = *read;
    used_ = 0;
  }
  const std::size_t n = std::min(wanted, buffered_ - used_);
  const std::span<const std::uint8_t> piece{buffer_.get() + used_, n};
  used_ += n;
  position_ += n;
  return piece;
}

void SequentialReader::skip(std::uint64_t count) {
  const std::uint64_t in_buffer = std::min<std::uint64_t>(count, buffered_ - used_);
  used_ += static_cast<std::size_t>(in_buffer);
  // A skip beyond the buffered bytes discards the buffer, so the next call reads afresh from the
  // new position_.
  if (in_buffer < count) buffered_ = used_ = 0;
  position_ += count;
}

}  // namespace varaza::imaging
