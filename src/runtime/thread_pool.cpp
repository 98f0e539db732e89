#include "runtime/thread_pool.hpp"

#include <pthread.h>

#include <system_error>

namespace varaza::runtime {
namespace {

thread_local const ThreadPool* current_pool = nullptr;

}  // namespace

ThreadPool::ThreadPool(std::string name, std::size_t max_threads, std::chrono::seconds idle_limit)
    : name_(std::move(name)), max_threads_(max_threads), idle_limit_(idle_limit) {}

bool ThreadPool::submit(std::function<void()>& job) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  join_exited(lock);
  queue_.push_back(std::move(job));
  // Each idle thread takes one queued job; a job beyond them gets a thread of its own, or
  // it would wait behind another command's job.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return true;
  }
  if (live_ < max_threads_) {
    try {
      std::thread thread([this] { serve(); });
      threads_.emplace(thread.get_id(), std::move(thread));
      ++live_;
      ++idle_;  // counted idle until it takes the job
      return true;
    } catch (const std::system_error&) {
      // Served by a living thread once it is free, if there is one.
    }
  }
  if (live_ > 0) return true;
  job = std::move(queue_.back());
  queue_.pop_back();
  return false;
}

void ThreadPool::serve() {
  pthread_setname_np(pthread_self(), name_.c_str());
  current_pool = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    const bool has_job =
        wake_.wait_for(lock, idle_limit_, [this] { return !queue_.empty() || stopping_; });
    if (!has_job || queue_.empty()) break;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lock.unlock();
    job();
    job = nullptr;  // the job's captures die on this thread, before it counts as idle
    lock.lock();
    ++idle_;
  }
  --idle_;
  --live_;
  exited_.push_back(std::this_thread::get_id());
  ended_.notify_all();
}

void ThreadPool::join_exited(std::unique_lock<std::mutex>& lock) {
  // A thread that has listed itself holds the lock no more and only returns.
  std::vector<std::thread::id> exited;
  exited.swap(exited_);
  for (const std::thread::id id : exited) {
    auto found = threads_.find(id);
    if (found == threads_.end()) continue;
    std::thread thread = std::move(found->second);
    threads_.erase(found);
    lock.unlock();
    thread.join();
    lock.lock();
  }
}

bool ThreadPool::stop(std::chrono::steady_clock::time_point deadline) {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  dropped.swap(queue_);
  wake_.notify_all();
  lock.unlock();
  dropped.clear();  // a dropped command call rejects itself here
  lock.lock();
  if (!ended_.wait_until(lock, deadline, [this] { return live_ == 0; })) return false;
  join_exited(lock);
  stopping_ = false;
  return true;
}

bool ThreadPool::owns_current_thread() const { return current_pool == this; }

std::size_t ThreadPool::live_threads() const {
  std::lock_guard lock(mutex_);
  return live_;
}

}  // namespace varaza::runtime
