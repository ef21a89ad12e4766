// Recursive file-change notification over one folder tree.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "platform/serial_queue.h"

namespace ostrel::platform {

// A running watch; destroying it stops the watch. No batch is posted after the destructor returns.
class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // True while the file at `absolutePath` was changed and not closed since (another program is
  // writing it). Any thread.
  virtual bool isBeingWritten(const QString& absolutePath) const {
    (void)absolutePath;
    return false;
  }
};

// Receives one batch of changed absolute paths, on the queue the watch was started with.
using FileBatchHandler = std::function<void(const QStringList& paths)>;

// Starts watching `root` and posts batches to `queue`; nothing when the watch cannot be started.
using FileWatcherFactory =
    std::function<std::unique_ptr<FileWatcher>(const QString& root, SerialQueue& queue, FileBatchHandler onBatch)>;

}  // namespace ostrel::platform
