#include "shell/user_folders.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "glib/owners.hpp"

namespace varaza::shell {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.socket";
constexpr std::chrono::milliseconds kRetryPause{50};

// A path through the directory's own descriptor: it always fits a socket address (107
// bytes), which a data directory's path may not.
std::string through_folder(int folder, const char* name = nullptr) {
  char path[sizeof(sockaddr_un::sun_path)];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d%s%s", folder, name ? "/" : "",
                name ? name : "");
  return path;
}

sockaddr_un socket_address(int folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = through_folder(folder, kSocketName);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::chrono::milliseconds time_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Asks the process listening beside the lock to present its window; it answers one byte
// once it has. A listener that is gone, or that goes away before it answers (its window
// closing), presented nothing. A backlog full of other knocks delays the connection no
// longer than the answer may take.
bool window_presented(int folder, std::chrono::steady_clock::time_point deadline) {
  const UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!peer) return false;
  const auto left = time_until(deadline);
  const timeval wait{static_cast<time_t>(left.count() / 1000),
                     static_cast<suseconds_t>(left.count() % 1000 * 1000 + 1)};
  ::setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  const sockaddr_un address = socket_address(folder);
  if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  pollfd answer{peer.get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&answer, 1, static_cast<int>(time_until(deadline).count()));
  } while (ready < 0 && errno == EINTR);
  char byte;
  return ready > 0 && ::recv(peer.get(), &byte, 1, 0) == 1;
}

// What was in the folder before may have been anyone's to reach; from now on it is the
// user's alone, with no right added that the user had taken away. A folder the user does
// not own keeps its mode: the socket is still theirs alone.
void make_private(int folder) {
  struct stat status;
  if (::fstat(folder, &status) == 0 && (status.st_mode & 077) != 0) {
    ::chmod(through_folder(folder).c_str(), status.st_mode & 0700);
  }
}

// flock needs no write access: a lock file the user may only read still serves.
Expected<UniqueFd, int> open_lock(int folder) {
  UniqueFd lock(::openat(folder, kLockName, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock) return lock;
  const int error = errno;
  lock = UniqueFd(::openat(folder, kLockName, O_RDONLY | O_CLOEXEC));
  if (lock) return lock;
  return unexpected(error);
}

// The bound node takes the socket's own mode less the umask: the user's alone whatever the
// umask. Knocks made before the window listens wait in the backlog.
Expected<UniqueFd, int> bind_socket(int folder) {
  // A socket left behind by a process that ended without closing its window; only the
  // holder of the lock ever binds or removes it.
  ::unlinkat(folder, kSocketName, 0);
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const sockaddr_un address = socket_address(folder);
  if (!socket || ::fchmod(socket.get(), 0600) != 0 ||
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.get(), SOMAXCONN) != 0) {
    return unexpected(errno);
  }
  return socket;
}

// A path shown to the user keeps its start and its end, which name the folder.
std::string shown_path(const std::string& path) {
  constexpr glong kShownCharacters = 120;
  const std::string shown = glib::GCharPtr(g_filename_display_name(path.c_str())).get();
  const glong length = g_utf8_strlen(shown.c_str(), -1);
  if (length <= kShownCharacters) return shown;
  const char* head_end = g_utf8_offset_to_pointer(shown.c_str(), kShownCharacters / 2);
  const char* tail = g_utf8_offset_to_pointer(shown.c_str(), length - kShownCharacters / 2);
  return std::string(shown.c_str(), head_end) + "…" + tail;
}

}  // namespace

// The listening half of a hold, on the heap so that the main loop's source keeps its
// address while the hold itself moves.
struct FolderHold::Listener {
  UniqueFd socket;
  guint watch = 0;
  std::function<void()> present;
  std::optional<std::chrono::steady_clock::time_point> presented;  // the burst's presentation

  ~Listener() {
    if (watch) g_source_remove(watch);
  }

  // Presenting the window costs a round trip to the display and a redraw: a flood of
  // knocks must neither hold the main loop nor present the window again and again, so the
  // page's own work goes on between two batches.
  static gboolean on_knock(gint socket, GIOCondition, gpointer data) {
    auto& listener = *static_cast<Listener*>(data);
    std::array<UniqueFd, kKnocksPerWakeUp> knocks;
    std::size_t count = 0;
    while (count < knocks.size()) {
      UniqueFd peer(::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) break;
      knocks[count++] = std::move(peer);
    }
    if (count == 0) return G_SOURCE_CONTINUE;
    const auto now = std::chrono::steady_clock::now();
    if (!listener.presented || now - *listener.presented >= kBurstLength) {
      listener.presented = now;
      listener.present();
    }
    for (std::size_t i = 0; i < count; ++i) {
      ::send(knocks[i].get(), "\n", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    return G_SOURCE_CONTINUE;
  }
};

FolderHold::FolderHold() = default;
FolderHold::FolderHold(UniqueFd folder, UniqueFd lock, UniqueFd socket)
    : folder_(std::move(folder)), lock_(std::move(lock)), listener_(std::make_unique<Listener>()) {
  listener_->socket = std::move(socket);
}
FolderHold::FolderHold(FolderHold&&) noexcept = default;
FolderHold& FolderHold::operator=(FolderHold&&) noexcept = default;
FolderHold::~FolderHold() { stop_listening(); }

void FolderHold::listen(std::function<void()> present) {
  if (!listener_ || listener_->watch) return;
  listener_->present = std::move(present);
  listener_->watch = g_unix_fd_add_full(G_PRIORITY_DEFAULT_IDLE, listener_->socket.get(), G_IO_IN,
                                        &Listener::on_knock, listener_.get(), nullptr);
}

void FolderHold::stop_listening() {
  if (!listener_) return;
  listener_.reset();
  ::unlinkat(folder_.get(), kSocketName, 0);
}

std::string refusal_text(const FolderRefusal& refusal) {
  using Reason = FolderRefusal::Reason;
  const std::string where = shown_path(refusal.path);
  const std::string why = std::string(" (") + g_strerror(refusal.error) + "): ";
  switch (refusal.reason) {
    case Reason::folder_unusable: return "The data folder cannot be used" + why + where;
    case Reason::lock_unusable:
      return "The lock file in the data folder cannot be opened" + why + where;
    case Reason::socket_unusable:
      return "The socket through which a later start finds the open window cannot be made" + why +
             where;
    case Reason::holder_silent: break;
  }
  return "The application is already running on this data folder but does not answer: " + where;
}

Expected<std::optional<FolderHold>, FolderRefusal> claim_user_folders(
    const std::string& data_dir, std::chrono::milliseconds patience) {
  using Reason = FolderRefusal::Reason;
  const auto refuse = [&](Reason reason, const char* name, int error) {
    std::string path = data_dir;
    if (name) path = glib::GCharPtr(g_build_filename(data_dir.c_str(), name, nullptr)).get();
    return unexpected(FolderRefusal{reason, std::move(path), error});
  };
  if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0) {
    return refuse(Reason::folder_unusable, nullptr, errno);
  }
  UniqueFd folder(::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return refuse(Reason::folder_unusable, nullptr, errno);
  make_private(folder.get());
  auto lock = open_lock(folder.get());
  if (!lock) return refuse(Reason::lock_unusable, kLockName, lock.error());
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lock->get(), LOCK_EX | LOCK_NB) == 0) {
      auto socket = bind_socket(folder.get());
      if (!socket) return refuse(Reason::socket_unusable, kSocketName, socket.error());
      return std::optional<FolderHold>(
          FolderHold(std::move(folder), std::move(*lock), std::move(*socket)));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return refuse(Reason::lock_unusable, kLockName, errno);
    }
    if (window_presented(folder.get(), deadline)) return std::optional<FolderHold>();
    if (std::chrono::steady_clock::now() >= deadline) {
      return refuse(Reason::holder_silent, nullptr, 0);
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace varaza::shell
