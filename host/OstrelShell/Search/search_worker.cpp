/*
 * Runs posted jobs on two threads, each serving its own set of lanes with its own search object.
 * post() numbers a job and puts it in its lane's single slot; loop() takes it out under the mutex
 * and runs it with the lock released. The number travels with the job, so that isNewest() can
 * later tell whether its answer is still wanted.
 */
#include "OstrelShell/Search/search_worker.h"

#include <QThread>


namespace ostrel::shell {

namespace {

size_t laneIndex(SearchWorker::Lane lane) { return static_cast<size_t>(lane); }
unsigned laneBit(SearchWorker::Lane lane) { return 1u << laneIndex(lane); }

// The masks are 1 + 4 = 5 and 2 + 8 = 10. A lane belongs to exactly one of them; in neither it
// would never run.
const unsigned kSearchLanes = laneBit(SearchWorker::Lane::hits) | laneBit(SearchWorker::Lane::sheetHits);
const unsigned kTagLanes = laneBit(SearchWorker::Lane::tags) | laneBit(SearchWorker::Lane::sheetTags);

}  // namespace

// The lambdas hold copies of `open`, because loop() keeps a reference to it for as long as the
// thread runs.
SearchWorker::SearchWorker(Opener open, QObject* parent)
    : QObject(parent),
      threads_{QThread::create([this, open] { loop(open, kSearchLanes); }),
               QThread::create([this, open] { loop(open, kTagLanes); })} {
  threads_[0]->setObjectName(QStringLiteral("search"));
  threads_[1]->setObjectName(QStringLiteral("search tags"));
  for (size_t i = 0; i < threads_.size(); ++i) {
    ends_[i].watch(threads_[i]);
    threads_[i]->start();
  }
}

SearchWorker::~SearchWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& waiting : waiting_) waiting.reset();
  }
  wake_.notify_all();
  for (size_t i = 0; i < threads_.size(); ++i) {
    // A QThread must have finished before it is deleted, and the running job still uses this
    // object.
    threads_[i]->wait();
    delete threads_[i];
    ends_[i].wait();
  }
}

void SearchWorker::post(Lane lane, Job job) {
  const size_t index = laneIndex(lane);
  const quint64 ticket = ++newest_[index];
  {
    std::lock_guard lock(mutex_);
    waiting_[index] = Waiting{std::move(job), ticket};  // an older waiting request is dropped unrun
  }
  wake_.notify_all();  // the thread of the lane may not be the one woken first
}

bool SearchWorker::isNewest(Lane lane, quint64 ticket) const { return newest_[laneIndex(lane)] == ticket; }

int SearchWorker::runCount() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

void SearchWorker::loop(const Opener& open, unsigned lanes) {
  const std::unique_ptr<WorkspaceSearch> search = open();
  const auto waitingLane = [&]() -> std::optional<size_t> {  // the first of `lanes` with a request
    for (size_t index = 0; index < kLanes; ++index) {
      if ((lanes >> index & 1u) != 0 && waiting_[index]) return index;
    }
    return std::nullopt;
  };
  for (;;) {
    Waiting next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || waitingLane(); });
      // Must come before the dereference below: on stopping there may be no waiting lane.
      if (stopping_) return;
      std::optional<Waiting>& lane = waiting_[*waitingLane()];
      next = std::move(*lane);
      // A moved-from optional still holds a value; without the reset the lane would seem to have a
      // request again.
      lane.reset();
      ++runs_;
    }
    next.job(*search, next.ticket);
  }
}

}  // namespace ostrel::shell

#include "moc_search_worker.cpp"
