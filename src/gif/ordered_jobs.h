#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon {

// Threads for jobs when the caller does not say: one per core, at most four.
inline int DefaultJobThreads() {
  const int cores = int(std::thread::hardware_concurrency());
  return cores < 1 ? 1 : cores > 4 ? 4 : cores;
}

// Runs jobs on a few threads and hands their results back in the order the jobs were added. With
// one thread every job runs at once on the caller's thread.
template <class Result>
class TOrderedJobs {
 public:
  explicit TOrderedJobs(int threads) {
    for (int i = 0; threads > 1 && i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~TOrderedJobs() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  TOrderedJobs(const TOrderedJobs&) = delete;
  TOrderedJobs& operator=(const TOrderedJobs&) = delete;

  void Add(std::function<Result()> job) {
    std::packaged_task<Result()> task(std::move(job));
    results_.push_back(task.get_future());
    if (workers_.empty()) {
      task();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  size_t Pending() const { return results_.size(); }

  // Waits for the oldest job and returns its result; rethrows what the job threw.
  Result TakeOldest() {
    std::future<Result> oldest = std::move(results_.front());
    results_.pop_front();
    return oldest.get();
  }

 private:
  void Work() {
    for (;;) {
      std::packaged_task<Result()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::vector<std::thread> workers_;
  std::deque<std::future<Result>> results_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Result()>> queue_;
  bool stopping_ = false;
};

}  // namespace quillon
