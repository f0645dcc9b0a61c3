#include "common/platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "common/platform/processors.h"

namespace zw::platform {

namespace {

using Body = std::function<void(std::size_t, std::size_t)>;

class Pool {
 public:
  explicit Pool(unsigned workers) : workers_(workers) {
    for (unsigned i = 0; i < workers; ++i) std::thread([this] { Work(); }).detach();
  }

  unsigned Workers() const { return workers_; }

  // False when another caller has the pool.
  bool Run(std::size_t count, std::size_t chunk, const Body& body) {
    std::unique_lock<std::mutex> job(jobMutex_, std::try_to_lock);
    if (!job) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      body_ = &body;
      count_ = count;
      chunk_ = chunk;
      next_.store(0, std::memory_order_relaxed);
      ++generation_;
    }
    wake_.notify_all();
    RunChunks(body, count, chunk);
    // Every chunk is claimed once next_ has passed count_; a worker that claimed one
    // holds active_ until it has finished it.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
    body_ = nullptr;
    return true;
  }

 private:
  void RunChunks(const Body& body, std::size_t count, std::size_t chunk) {
    for (;;) {
      const std::size_t begin = next_.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= count) return;
      body(begin, std::min(count, begin + chunk));
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen && body_ != nullptr; });
      seen = generation_;
      const Body* body = body_;
      const std::size_t count = count_, chunk = chunk_;
      ++active_;
      lock.unlock();
      RunChunks(*body, count, chunk);
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  const unsigned workers_;
  std::mutex jobMutex_;  // one caller at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  const Body* body_ = nullptr;
  std::size_t count_ = 0, chunk_ = 1;
  std::atomic<std::size_t> next_{0};
  unsigned active_ = 0;
};

// Three workers besides the caller, fewer where the process may use fewer processors:
// beyond that the file system's own locks keep the stat calls of one folder from
// going faster.
Pool* ThePool() {
  // Never destroyed: detached workers may still wait on it while the process exits.
  static Pool* pool = new Pool(std::min(3u, UsableProcessors() - 1));
  return pool;
}

}  // namespace

void ParallelFor(std::size_t count, std::size_t minChunk, const Body& body) {
  if (count == 0) return;
  minChunk = std::max<std::size_t>(minChunk, 1);
  Pool* pool = count >= 2 * minChunk ? ThePool() : nullptr;
  if (pool && pool->Workers() > 0) {
    // About two chunks per thread evens out uneven chunks.
    const std::size_t threads = pool->Workers() + 1;
    const std::size_t chunk = std::max(minChunk, (count + 2 * threads - 1) / (2 * threads));
    if (pool->Run(count, chunk, body)) return;
  }
  body(0, count);
}

}  // namespace zw::platform
