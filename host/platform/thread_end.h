// The end of a QThread, as far as the process is concerned.
//
// QThread::wait() returns before the thread has let go of the data Qt keeps for it; that release
// then races the process's end, where it shows as a leak. A ThreadEnd noted on the thread as it
// starts lets its owner wait for the rest.
#pragma once

#include <QThread>
#include <atomic>

namespace ostrel::platform {

class ThreadEnd {
 public:
  // Connects `thread`'s start to noting its id; call before starting it.
  void watch(QThread* thread);
  // After QThread::wait() returned: waits, at most a second, until the thread is gone. Nothing
  // when it never started.
  void wait() const;

 private:
  std::atomic<long> id_{0};  // the kernel's id of the thread, once it started
};

}  // namespace ostrel::platform
