/*
 * Notes a thread's kernel id as it starts, then polls with signal 0, which delivers nothing, until
 * that id is gone.
 */
#include "platform/thread_end.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace ostrel::platform {

void ThreadEnd::watch(QThread* thread) {
  QObject::connect(thread, &QThread::started, thread, [this] { id_ = gettid(); }, Qt::DirectConnection);
}

void ThreadEnd::wait() const {
  const long id = id_;
  if (id == 0) return;
  for (int i = 0; i < 1000 && syscall(SYS_tgkill, getpid(), id, 0) == 0; ++i) QThread::msleep(1);
}

}  // namespace ostrel::platform
