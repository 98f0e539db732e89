#pragma once
// One window per user's folders. The process whose window shows a web data directory
// (where the page's local storage lives) holds an exclusive lock on a file in it for its
// whole life, and a socket beside the lock, where a later start on the same folders asks
// it to come to the front. No session bus is involved: the folders themselves are the key.
// The folder is the application's own, so it is made private (0700, the socket 0600):
// nobody else may knock.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "file/unique_fd.hpp"
#include "result/expected.hpp"

namespace varaza::shell {

// A process on its way out still holds the folders for a moment after its window closed
// (the secret store's pending writes, the runtime's threads), and a window busy with its
// page answers late: this long a start waits for either before it gives up.
inline constexpr std::chrono::milliseconds kClosingPatience{30000};

// Waiting starts are answered when the main loop has nothing more urgent, at most this
// many at one wake-up; more wait for the next one.
inline constexpr int kKnocksPerWakeUp = 32;
// A burst of starts presents the window once: those within this long of a presentation
// are answered without another.
inline constexpr std::chrono::milliseconds kBurstLength{500};

// This process's hold on the user's folders, from its claim to the end of the process.
// A default-made hold is empty and keeps nothing out.
class FolderHold {
 public:
  FolderHold();
  FolderHold(UniqueFd folder, UniqueFd lock, UniqueFd socket);
  FolderHold(FolderHold&&) noexcept;
  FolderHold& operator=(FolderHold&&) noexcept;
  ~FolderHold();

  // From now on later starts on these folders are answered on the main loop: `present`
  // runs, then they are told they may end. Starts made before wait until then.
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

// Why a start may not open a window on the folders: it cannot tell whether another
// process shows them, or it knows one does and cannot hand over to it.
struct FolderRefusal {
  enum class Reason {
    folder_unusable,  // the data directory cannot be made or opened
    lock_unusable,    // its lock file cannot be opened or locked
    socket_unusable,  // the lock is had, but no later start could reach this process
    holder_silent,    // another process holds the folders and neither answered nor ended
  };
  Reason reason;
  std::string path;  // of the folder or of the file that failed
  int error = 0;     // the operating system's error number, 0 for a silent holder
};

// One line in plain English for the user: what failed, where, and the system's reason.
std::string refusal_text(const FolderRefusal& refusal);

// Claims `data_dir` (created when missing) for this process. When another process holds
// it and answers, the start is handed over: that process presents its window and the
// answer is nullopt. A holder that does not answer (its window has closed, or it is busy)
// is waited for, up to `patience`. A start that cannot claim the folders is refused.
Expected<std::optional<FolderHold>, FolderRefusal> claim_user_folders(
    const std::string& data_dir, std::chrono::milliseconds patience);

}  // namespace varaza::shell
