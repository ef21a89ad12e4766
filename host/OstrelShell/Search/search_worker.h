// Runs the searches and tag suggestions of one workspace off the UI thread, so that the UI thread
// never waits on the database: the searches on one thread, the tag names on another (looking them
// up can take as long as a search, and a search typed meanwhile must not wait for it), each over a
// search object made on its thread. Each lane keeps only its newest waiting request: a request that
// waits when a newer one comes is dropped unrun, and an answer to a request older than the lane's
// newest is not delivered.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "OstrelShell/Search/workspace_search.h"
#include "platform/thread_end.h"

class QThread;

namespace ostrel::shell {

class SearchWorker : public QObject {
  Q_OBJECT

 public:
  // The journal's hits and tag names, and the workspace search sheet's: each its own newest.
  enum class Lane { hits, tags, sheetHits, sheetTags };
  // Makes a search object; runs on each worker thread.
  using Opener = std::function<std::unique_ptr<WorkspaceSearch>()>;

  explicit SearchWorker(Opener open, QObject* parent = nullptr);
  // Drops what waits, waits for the running requests and delivers nothing more.
  ~SearchWorker() override;

  // `work` runs on the lane's worker thread; `deliver` runs on this object's thread with its answer,
  // unless a newer request of the lane came meanwhile or `receiver` is gone.
  template <class T>
  void request(Lane lane, std::function<T(const WorkspaceSearch&)> work, QObject* receiver,
               std::function<void(T)> deliver) {
    QPointer<QObject> guard(receiver);
    post(lane, [this, lane, work = std::move(work), guard, deliver = std::move(deliver)](
                   const WorkspaceSearch& search, quint64 ticket) {
      auto answer = std::make_shared<T>(work(search));
      QMetaObject::invokeMethod(this, [this, lane, ticket, guard, deliver, answer] {
        if (guard && isNewest(lane, ticket)) deliver(std::move(*answer));
      }, Qt::QueuedConnection);
    });
  }

  // The number of requests run so far.
  int runCount() const;

 private:
  using Job = std::function<void(const WorkspaceSearch&, quint64 ticket)>;
  struct Waiting {
    Job job;
    quint64 ticket = 0;
  };

  void post(Lane lane, Job job);
  bool isNewest(Lane lane, quint64 ticket) const;
  // Runs the requests of `lanes` (a lane's bit set for each).
  void loop(const Opener& open, unsigned lanes);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  static constexpr size_t kLanes = 4;
  std::array<std::optional<Waiting>, kLanes> waiting_;
  std::array<quint64, kLanes> newest_{};  // UI thread only
  bool stopping_ = false;
  int runs_ = 0;
  std::array<QThread*, 2> threads_;  // searches, tag names
  std::array<ostrel::platform::ThreadEnd, 2> ends_;
};

}  // namespace ostrel::shell
