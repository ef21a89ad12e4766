/*
 * Runs fsync on threads started on demand, up to count_, and hands each result back through a
 * future: 0 or the errno.
 */
#include "OstrelShell/Persistence/sync_threads.h"

#include <unistd.h>

#include <cerrno>

namespace ostrel::shell {

SyncThreads::~SyncThreads() {
  {
    std::lock_guard guard(m_);
    ending_ = true;
  }
  wake_.notify_all();
  // The threads empty the queue before they end, so joining waits for every pending fsync.
  for (std::thread& thread : threads_) thread.join();
}

std::future<int> SyncThreads::sync(int fd) {
  std::future<int> result;
  {
    std::lock_guard guard(m_);
    waiting_.push_back({fd, {}});
    result = waiting_.back().result.get_future();
  }
  // threads_ is used outside m_, so calls to sync() must not overlap.
  if (static_cast<int>(threads_.size()) < count_) {
    threads_.emplace_back([this] {
      std::unique_lock lock(m_);
      while (true) {
        wake_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // ending, and every sync asked for is done
        Sync next = std::move(waiting_.front());
        waiting_.pop_front();
        // Unlocked during fsync, so other syncs can be queued and run meanwhile.
        lock.unlock();
        next.result.set_value(::fsync(next.fd) == 0 ? 0 : errno);
        lock.lock();
      }
    });
  } else {
    wake_.notify_one();
  }
  return result;
}

}  // namespace ostrel::shell
