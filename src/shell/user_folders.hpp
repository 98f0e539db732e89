#pragma once
// One window per user's folders. The process whose window shows a web data directory
// (where the page's local storage lives) holds an exclusive lock on a file in it for its
// whole life; while that window is open it also listens on a socket beside the lock, where
// a later start on the same folders asks it to come to the front. No session bus is
// involved: the folders themselves are the key.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "file/unique_fd.hpp"

namespace varaza::shell {

// A process on its way out still holds the folders for a moment after its window closed
// (the secret store's pending writes, the runtime's threads): this long a start waits for
// it before it goes on without the hold.
inline constexpr std::chrono::milliseconds kClosingPatience{30000};

// This process's hold on the user's folders, from its claim to the end of the process.
// A hold may be empty (the lock could not be had), and then keeps nothing out.
class FolderHold {
 public:
  FolderHold();
  FolderHold(UniqueFd folder, UniqueFd lock);
  FolderHold(FolderHold&&) noexcept;
  FolderHold& operator=(FolderHold&&) noexcept;
  ~FolderHold();

  // From now on a later start on these folders is answered on the main loop: `present`
  // runs, then the start is told it may end.
  void listen(std::function<void()> present);
  // When the window closes: a later start then waits for this process's end instead of
  // handing over to it.
  void stop_listening();

 private:
  struct Listener;

  UniqueFd folder_;  // the data directory itself, for paths of any length
  UniqueFd lock_;
  std::unique_ptr<Listener> listener_;
};

// Claims `data_dir` (created when missing) for this process. When another process holds
// it and listens, the start is handed over: that process presents its window and the
// answer is nullopt. A holder that does not listen (its window has closed) is waited for,
// up to `patience`; after that, or when the folder cannot be locked at all, the start goes
// on with an empty hold rather than with no window.
std::optional<FolderHold> claim_user_folders(const std::string& data_dir,
                                             std::chrono::milliseconds patience);

}  // namespace varaza::shell
