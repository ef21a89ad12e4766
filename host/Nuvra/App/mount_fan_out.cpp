#include "Nuvra/App/mount_fan_out.h"

#include <QCoreApplication>

#include <algorithm>

namespace nuvra {

MountFanOut::MountFanOut(std::shared_ptr<ostrel::shell::FolderMount> mount)
    : mount_(std::move(mount)), listeners_(std::make_shared<Listeners>()) {}

void MountFanOut::add(const std::weak_ptr<const void>& owner, Handler handler) {
  {
    std::lock_guard guard(listeners_->lock);
    auto& list = listeners_->list;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& l) { return l.first.expired(); }), list.end());
    list.emplace_back(owner, std::move(handler));
  }
  if (!mount_) return;
  // Weak: the mount must not keep the listeners, and through them the stores, alive.
  mount_->setOnExternalChange([weak = std::weak_ptr<Listeners>(listeners_)](const QStringList& paths) {
    const std::shared_ptr<Listeners> listeners = weak.lock();
    if (!listeners) return;
    std::vector<std::pair<std::shared_ptr<const void>, Handler>> live;
    {
      std::lock_guard guard(listeners->lock);
      for (const auto& [owner, handler] : listeners->list) {
        if (auto alive = owner.lock()) live.emplace_back(std::move(alive), handler);
      }
    }
    // Called without the lock, each listener kept alive while it runs.
    for (const auto& [owner, handler] : live) handler(paths);
    // A listener released meanwhile must still be destroyed on the main thread, never here.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [live = std::move(live)] {}, Qt::QueuedConnection);
  });
}

std::size_t MountFanOut::liveCount() const {
  std::lock_guard guard(listeners_->lock);
  return std::count_if(listeners_->list.begin(), listeners_->list.end(),
                       [](const auto& l) { return !l.first.expired(); });
}

}  // namespace nuvra
