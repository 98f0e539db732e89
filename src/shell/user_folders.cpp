#include "shell/user_folders.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

namespace varaza::shell {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.socket";
constexpr std::chrono::milliseconds kRetryPause{50};

// A socket's path holds at most 107 bytes, fewer than a data directory's path may take;
// through the directory's own descriptor it always fits.
sockaddr_un socket_address(int folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder,
                kSocketName);
  return address;
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Asks the process listening beside the lock to present its window; it answers one byte
// once it has. A listener that is gone, or that goes away before it answers (its window
// closing), presented nothing.
bool window_presented(int folder, std::chrono::steady_clock::time_point deadline) {
  const UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = socket_address(folder);
  if (!peer ||
      ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  pollfd answer{peer.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&answer, 1, milliseconds_until(deadline));
  } while (ready < 0 && errno == EINTR);
  char byte;
  return ready > 0 && ::recv(peer.get(), &byte, 1, 0) == 1;
}

}  // namespace

// The listening half of a hold, on the heap so that the main loop's source keeps its
// address while the hold itself moves.
struct FolderHold::Listener {
  UniqueFd socket;
  guint watch = 0;
  std::function<void()> present;

  ~Listener() {
    if (watch) g_source_remove(watch);
  }

  static gboolean on_knock(gint socket, GIOCondition, gpointer data) {
    const auto& listener = *static_cast<Listener*>(data);
    for (;;) {
      const UniqueFd peer(::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) return G_SOURCE_CONTINUE;  // every waiting start answered
      listener.present();
      ::send(peer.get(), "\n", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  }
};

FolderHold::FolderHold() = default;
FolderHold::FolderHold(UniqueFd folder, UniqueFd lock)
    : folder_(std::move(folder)), lock_(std::move(lock)) {}
FolderHold::FolderHold(FolderHold&&) noexcept = default;
FolderHold& FolderHold::operator=(FolderHold&&) noexcept = default;
FolderHold::~FolderHold() { stop_listening(); }

void FolderHold::listen(std::function<void()> present) {
  if (!lock_ || listener_) return;
  // A socket left behind by a process that ended without closing its window; only the
  // holder of the lock ever binds or removes it.
  ::unlinkat(folder_.get(), kSocketName, 0);
  auto listener = std::make_unique<Listener>();
  listener->socket = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const sockaddr_un address = socket_address(folder_.get());
  if (!listener->socket ||
      ::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
          0 ||
      ::listen(listener->socket.get(), SOMAXCONN) != 0) {
    return;
  }
  listener->present = std::move(present);
  listener->watch =
      g_unix_fd_add(listener->socket.get(), G_IO_IN, &Listener::on_knock, listener.get());
  listener_ = std::move(listener);
}

void FolderHold::stop_listening() {
  if (!listener_) return;
  listener_.reset();
  ::unlinkat(folder_.get(), kSocketName, 0);
}

std::optional<FolderHold> claim_user_folders(const std::string& data_dir,
                                             std::chrono::milliseconds patience) {
  if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0) return FolderHold();
  UniqueFd folder(::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return FolderHold();
  UniqueFd lock(::openat(folder.get(), kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return FolderHold();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      return FolderHold(std::move(folder), std::move(lock));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return FolderHold();
    if (window_presented(folder.get(), deadline)) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return FolderHold();
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace varaza::shell
