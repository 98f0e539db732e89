#include "imaging/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error/io_error.hpp"

namespace varaza::imaging {
namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

Expected<std::vector<std::uint8_t>, std::string> read_file(const FilePath& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(io_error_text(errno));
  const FileCloser closer{fd};
  struct stat status;
  const bool sized = ::fstat(fd, &status) == 0 && status.st_size > 0;
  // One spare byte lets the read that meets the end do so without growing the buffer.
  std::vector<std::uint8_t> bytes(sized ? static_cast<std::size_t>(status.st_size) + 1 : 1 << 16);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(io_error_text(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace varaza::imaging
