#pragma once
// Owns one open file descriptor and closes it exactly once: when destroyed, or when a
// move assigns it another one. A moved-from owner holds none.
#include <unistd.h>

#include <utility>

namespace varaza {

class UniqueFd {
 public:
  // Takes `fd` over; a negative value (a failed open) means none.
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    const int taken = std::exchange(other.fd_, -1);
    close_held();
    fd_ = taken;
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { close_held(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

 private:
  void close_held() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
};

}  // namespace varaza
