#pragma once
// A pool of at most `max_threads` owned threads, started on demand and ended when idle.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varaza::runtime {

class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t max_threads, std::chrono::seconds idle_limit);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `job`: an idle thread takes it, else a new thread while fewer than max_threads
  // live, else the first thread to finish its job. False, with `job` left untouched, while
  // the pool stops, or when no thread lives and none can be started.
  bool submit(std::function<void()>& job);

  // Takes no more jobs, drops the queued ones (destroying them here) and waits until
  // `deadline` for the running ones to end. When every thread ended they are joined, the
  // pool takes jobs again and it returns true; otherwise false, and the pool stays closed.
  bool stop(std::chrono::steady_clock::time_point deadline);

  // Whether the calling thread is one of this pool's.
  bool owns_current_thread() const;

  std::size_t live_threads() const;

 private:
  void serve();
  void join_exited(std::unique_lock<std::mutex>& lock);

  const std::string name_;
  const std::size_t max_threads_;
  const std::chrono::seconds idle_limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> queue_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> exited_;  // ended on their own, waiting to be joined
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
};

}  // namespace varaza::runtime
