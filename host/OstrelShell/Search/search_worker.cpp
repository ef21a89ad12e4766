#include "OstrelShell/Search/search_worker.h"

#include <QThread>

#include <algorithm>

namespace ostrel::shell {

namespace {

size_t laneIndex(SearchWorker::Lane lane) { return static_cast<size_t>(lane); }

}  // namespace

SearchWorker::SearchWorker(Opener open, QObject* parent)
    : QObject(parent), thread_(QThread::create([this, open = std::move(open)] { loop(open); })) {
  thread_->setObjectName(QStringLiteral("search"));
  thread_->start();
}

SearchWorker::~SearchWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& waiting : waiting_) waiting.reset();
  }
  wake_.notify_all();
  thread_->wait();
  delete thread_;
}

void SearchWorker::post(Lane lane, Job job) {
  const size_t index = laneIndex(lane);
  const quint64 ticket = ++newest_[index];
  {
    std::lock_guard lock(mutex_);
    waiting_[index] = Waiting{std::move(job), ticket};  // an older waiting request is dropped unrun
  }
  wake_.notify_one();
}

bool SearchWorker::isNewest(Lane lane, quint64 ticket) const { return newest_[laneIndex(lane)] == ticket; }

int SearchWorker::runCount() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

void SearchWorker::loop(const Opener& open) {
  const std::unique_ptr<WorkspaceSearch> search = open();
  for (;;) {
    Waiting next;
    {
      std::unique_lock lock(mutex_);
      const auto waits = [](const std::optional<Waiting>& lane) { return lane.has_value(); };
      wake_.wait(lock, [&] { return stopping_ || std::any_of(waiting_.begin(), waiting_.end(), waits); });
      if (stopping_) return;
      auto& lane = *std::find_if(waiting_.begin(), waiting_.end(), waits);
      next = std::move(*lane);
      lane.reset();
      ++runs_;
    }
    next.job(*search, next.ticket);
  }
}

}  // namespace ostrel::shell
