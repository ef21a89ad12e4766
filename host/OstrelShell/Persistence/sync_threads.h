// Threads that sync files beside the thread that wrote them. One thread syncing files in turn waits
// for a flush of the disk's cache per file; syncs made side by side share their flushes.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel::shell {

class SyncThreads {
 public:
  // The threads start with the first sync asked for.
  explicit SyncThreads(int count) : count_(count) {}
  // Waits for the syncs asked for: the files they name stay open until then.
  ~SyncThreads();
  SyncThreads(const SyncThreads&) = delete;
  SyncThreads& operator=(const SyncThreads&) = delete;

  // fsync(fd) on one of the threads: 0, or its errno. `fd` stays open until the result is taken.
  std::future<int> sync(int fd);

 private:
  struct Sync {
    int fd;
    std::promise<int> result;
  };
  const int count_;
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Sync> waiting_;  // m_
  bool ending_ = false;       // m_
  std::vector<std::thread> threads_;
};

}  // namespace ostrel::shell
