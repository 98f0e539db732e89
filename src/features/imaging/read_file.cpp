#include "imaging/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "error/io_error.hpp"
#include "file/unique_fd.hpp"

namespace varaza::imaging {

template <class Bytes>
Expected<Bytes, std::string> read_file(const FilePath& path, std::uint64_t max_bytes) {
  // Not blocking, so that a FIFO without a writer cannot hold the open; the flag means
  // nothing for the regular file then required.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return unexpected(io_error_text(errno));
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return unexpected(io_error_text(errno));
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return unexpected(std::string("not a regular file"));
  }
  const auto too_large = [max_bytes] {
    return unexpected("file is larger than the limit of " + std::to_string(max_bytes) + " bytes");
  };
  if (static_cast<std::uint64_t>(status.st_size) > max_bytes) return too_large();
  // One spare byte lets the read that meets the end do so without growing the buffer.
  Bytes bytes(status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 1 << 16, 0);
  // A file that grows while it is read still stops one byte past the limit.
  const std::uint64_t ceiling =
      max_bytes == std::numeric_limits<std::uint64_t>::max() ? max_bytes : max_bytes + 1;
  std::size_t used = 0;
  for (;;) {
    if (used > max_bytes) return too_large();
    if (used == bytes.size()) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, ceiling)));
    }
    const ssize_t n = ::read(file.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(io_error_text(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

template Expected<std::vector<std::uint8_t>, std::string> read_file(const FilePath&, std::uint64_t);
template Expected<std::string, std::string> read_file(const FilePath&, std::uint64_t);

}  // namespace varaza::imaging
