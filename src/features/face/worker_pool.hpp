#pragma once
// A few threads that a detector keeps for spreading the items of one step over processors.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varaza::face {

class WorkerPool {
 public:
  // Up to `workers` threads, the calling one among them; the others start at the first run.
  explicit WorkerPool(std::size_t workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t workers() const { return workers_; }

  // Calls body(item, worker) for every item in [0, count), worker in [0, workers()), and returns
  // when all are done. Items are handed out one at a time, in order. If threads cannot be
  // started, fewer do the work. The first exception a body throws stops the handing out and is
  // rethrown here. One run at a time.
  void run(std::size_t count, const std::function<void(std::size_t item, std::size_t worker)>& body);

 private:
  void start_helpers();
  void help(std::size_t worker);
  void work(std::size_t worker);

  std::size_t workers_;
  std::vector<std::thread> helpers_;
  bool started_ = false;

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stopping_ = false;
  std::size_t round_ = 0;  // counts runs, so that a helper sees each one once
  std::size_t busy_ = 0;   // helpers still working on the current run
  const std::function<void(std::size_t, std::size_t)>* body_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::exception_ptr failure_;
};

}  // namespace varaza::face
