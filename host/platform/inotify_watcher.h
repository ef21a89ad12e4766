// FileWatcher over Linux inotify.
//
// Watches every folder of the tree and adds watches for folders that appear later, reporting the
// files found in them. Reports only changes from its start on and names individual files. The first
// change after a quiet spell is passed on at once (after a short gathering, so one save's create,
// write and close arrive together); later ones are gathered until `latencyMs` after the last batch.
// A lost-event overflow reports the root itself, which callers take as "rescan everything".
#pragma once

#include "platform/file_watcher.h"

namespace ostrel::platform {

std::unique_ptr<FileWatcher> startInotifyWatcher(const QString& root, SerialQueue& queue,
                                                 FileBatchHandler onBatch, qint64 latencyMs = 400);

}  // namespace ostrel::platform
