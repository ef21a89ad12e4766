#include "Nuvra/Store/nuvra_store.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/journal_moves.h"
#include "Nuvra/Store/entry_history.h"
#include "Nuvra/Store/store_problem.h"
#include "platform/main_queue.h"

namespace nuvra {

using ostrel::shell::FolderMount;

namespace {

// On the main thread, after what its event loop holds already; nowhere once the app is gone.
void onMain(std::function<void()> call) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
  }
}

}  // namespace

NuvraStore::NuvraStore(JournalEngine::Sink sink, std::shared_ptr<FolderMount> mount, const QString& journalId,
                       const QString& archivePrefix, const QTimeZone& zone, NuvraStoreServices services,
                       QObject* parent)
    : JournalFace(parent),
      records_(sink.records),
      conflicts_(sink.conflicts),
      mount_(std::move(mount)),
      kept_(sink.records ? services.keptSaves : nullptr),
      journalId_(journalId),
      archivePrefix_(archivePrefix),
      zone_(zone),
      now_(services.now ? std::move(services.now) : ostrel::platform::NowMs(ostrel::platform::wallClockMs)),
      opening_(services.opening),
      refusal_(services.keepOnlyWhatIsStored && !sink.records && !mount_
                   ? std::optional(services.movingTo.isEmpty() ? StoreProblem::noFolderAndNoDatabase()
                                                               : StoreProblem::beingMoved(services.movingTo))
                   : std::nullopt),
      ownQueue_(mount_ ? nullptr : std::make_unique<ostrel::platform::MainQueue>()),
      ownTimers_(services.timers ? nullptr : std::make_unique<ostrel::platform::MainQueue>()),
      freezeTimer_(services.timers ? *services.timers : *ownTimers_, now_, [this] { emit changed(); }),
      // A new day is today, and entries may have frozen while the clock jumped.
      dayTurn_(services.timers ? *services.timers : *ownTimers_, now_,
               services.zone ? std::move(services.zone) : DayTurnTimer::ZoneNow([zone] { return zone; }),
               [this] {
                 shown_.setZone(dayTurn_.zone());
                 shownChanged();
               }),
      sync_(new JournalSync(services.notifications ? *services.notifications
                                                   : ostrel::platform::NotificationCenter::defaultCenter(),
                            journalId, this)),
      shown_(dayTurn_.zone(), zone) {
  sink.keepOnlyWhatIsStored = services.keepOnlyWhatIsStored;
  sink.opening = services.opening;
  sink.beforePlan = services.beforePlan;
  if (services.moves) {
    sink.folderMoving = [moves = services.moves, journalId] { return moves->moving(journalId); };
  }
  JournalEngine::Output output;
  output.publish = [self = QPointer(this)](const JournalSnapshot& snapshot) {
    onMain([self, snapshot] {
      if (self) self->show(snapshot);
    });
  };
  output.wrote = [self = QPointer(this)](const QStringList& changed, const QStringList& created, bool conflicts) {
    onMain([self, changed, created, conflicts] {
      if (!self) return;
      if (changed.isEmpty() && created.isEmpty()) return self->sync_->postConflictsChanged();
      self->sync_->postJournalChanged(changed, created, conflicts);
    });
  };
  output.post = [post = poster(), alive = std::weak_ptr(alive_)](std::function<void()> task) {
    post([alive, task = std::move(task)] {
      if (alive.lock()) task();
    });
  };
  output.postAfter = [mount = mount_.get(), queue = ownQueue_.get(), alive = std::weak_ptr(alive_)](
                         qint64 delayMs, std::function<void()> task) {
    auto guarded = [alive, task = std::move(task)] {
      if (alive.lock()) task();
    };
    if (mount) return mount->postAfter(delayMs, std::move(guarded));
    queue->postAfter(delayMs, std::move(guarded));
  };
  if (mount_) output.runWaiting = [mount = mount_.get()] { mount->runWaiting(); };
  output.aside = [](std::function<void()> task) { QThreadPool::globalInstance()->start(std::move(task)); };
  engine_ = std::make_shared<JournalEngine>(std::move(sink), mount_.get(), journalId_, archivePrefix_, zone_, now_,
                                            std::move(output));
  if (!mount_) return;
  connect(mount_.get(), &FolderMount::failed, this, [this](const ostrel::shell::FolderMountError& error) {
    run([error](JournalEngine& engine) { engine.writeFailed(error); });
  });
  // Outside changes of the journal's folder are heard on the mount's event queue.
  listener_ = mount_->addChangeListener(archivePrefix_, [alive = std::weak_ptr(alive_),
                                                         weak = std::weak_ptr(engine_)](const QStringList& paths) {
    const auto engine = alive.lock() ? weak.lock() : nullptr;
    if (!engine) return;
    engine->writeHeld();  // the folder changed: what failed before may go through now
    engine->folderChanged(paths.isEmpty() ? std::nullopt : std::optional(paths));
  });
}

NuvraStore::NuvraStore(std::optional<QList<JournalEntry>> entries, std::shared_ptr<FolderMount> mount,
                       const QTimeZone& zone, NuvraStoreServices services, QObject* parent)
    : NuvraStore({}, std::move(mount), QString::fromLatin1(kRootJournalId), QStringLiteral("Journal/"), zone,
                 std::move(services), parent) {
  QList<JournalEntry> initial = entries ? std::move(*entries) : starterEntries(now_());
  // Without a folder to replace them, shown at once as the engine will publish them: the window
  // opens on them, not on nothing.
  if (!mount_ || !mount_->isMounted()) {
    const bool newestFirst = std::is_sorted(initial.cbegin(), initial.cend(), newerFirst);
    shown_.take(NuvraDay::group(initial, zone_), newestFirst ? std::nullopt : std::optional(initial), 0);
    shownChanged();
  }
  run([initial = std::move(initial)](JournalEngine& engine) mutable { engine.start(std::move(initial)); });
  if (mount_ && mount_->isMounted() && !opening_) askRead();
}

NuvraStore::NuvraStore(std::shared_ptr<RecordsFacade> records, std::shared_ptr<ConflictFacade> conflicts,
                       std::shared_ptr<FolderMount> mount, const QTimeZone& zone, const QString& journalId,
                       std::optional<QString> archivePrefix, NuvraStoreServices services, QObject* parent)
    : NuvraStore(JournalEngine::Sink{std::move(records), std::move(conflicts)}, std::move(mount), journalId,
                 archivePrefix.value_or(Journals::archivePrefix(journalId, QString())), zone, std::move(services),
                 parent) {
  Q_ASSERT(records_);
  run([](JournalEngine& engine) { engine.start({}); });
  if (mount_ && mount_->isMounted()) askRead();
  restoreKeptSaves();
  connect(sync_, &JournalSync::reloadAll, this, [this] { run([](JournalEngine& engine) { engine.reload(); }); });
  connect(sync_, &JournalSync::reloadSome, this, [this](const QStringList& changed, const QStringList& created) {
    run([changed, created](JournalEngine& engine) { engine.reloadEntries(changed, created); });
  });
  connect(sync_, &JournalSync::conflictsChanged, this,
          [this] { run([](JournalEngine& engine) { engine.refreshConflicts(); }); });
  sync_->listen();
}

NuvraStore::~NuvraStore() {
  if (listener_) mount_->removeChangeListener(*listener_);
  alive_.reset();  // what is queued for the engine is dropped; a save not taken is recorded as it goes
  freezeTimer_.arm({});
  if (ownQueue_) {
    // Its queue is this thread's: the engine goes now, then what was queued for it.
    engine_.reset();
    ownQueue_.reset();
    return;
  }
  // Let go on its own queue, after what is queued there, with what the views were shown: a large
  // journal takes a while to free.
  mount_->post([engine = std::exchange(engine_, nullptr), shown = letGo()]() mutable { engine.reset(); });
}

std::function<void(std::function<void()>)> NuvraStore::poster() const {
  if (mount_) return [mount = mount_.get()](std::function<void()> task) { mount->post(std::move(task)); };
  return [queue = ownQueue_.get()](std::function<void()> task) { queue->post(std::move(task)); };
}

NuvraStore::LetGo NuvraStore::letGo() {
  return {std::exchange(snapshot_, {}), std::exchange(shown_, ShownEntries(dayTurn_.zone(), zone_))};
}

void NuvraStore::askRead() {
  run([n = ++readsAsked_](JournalEngine& engine) { engine.readFolder(n, true); });
}

void NuvraStore::restoreKeptSaves() {
  if (!kept_) return;
  const QList<JournalEntry> saves = kept_->claim(journalId_);
  if (saves.isEmpty()) return;
  // Weak: the defaults it writes need not outlive the store; a save not forgotten is dropped at the
  // next start, which finds it stored.
  run([saves, kept = std::weak_ptr(kept_)](JournalEngine& engine) {
    engine.restore(saves, [kept](const QString& id) {
      onMain([kept, id] {
        if (const auto live = kept.lock()) live->forget(id);
      });
    });
  });
}

void NuvraStore::run(std::function<void(JournalEngine&)> event) {
  // Counted as it is posted: bulk work under way ends its slice for it.
  poster()([alive = std::weak_ptr(alive_), weak = std::weak_ptr(engine_), event = std::move(event),
            number = engine_->eventComing()] {
    const auto engine = alive.lock() ? weak.lock() : nullptr;
    if (!engine) return;
    engine->eventTaken(number);
    event(*engine);
  });
}

// --- What the engine publishes ----------------------------------------------------------------

void NuvraStore::show(JournalSnapshot snapshot) {
  if (retired_) return;
  const bool wasReading = readingFolder();
  // Until the engine has heard of the window's own reports and dismissals, they stand as shown.
  if (snapshot.problemsSeen < problemsAsked_) snapshot.problems = snapshot_.problems;
  // The lists replaced here were built on the engine's thread, and go back there to be freed once
  // the views let go of them: freed here, the window would wait on that thread's allocator.
  ShownEntries shownBefore = shown_;
  JournalSnapshot before = std::exchange(snapshot_, std::move(snapshot));
  shown_.take(snapshot_.days, snapshot_.unordered, snapshot_.savesSeen);
  shownChanged();
  if (snapshot_.problems != before.problems) emit problemChanged(problem());
  if (snapshot_.notTakenIn != before.notTakenIn) emit notTakenInChanged();
  if (readingFolder() != wasReading || snapshot_.progress != before.progress) emit readingChanged();
  if (!ownQueue_) mount_->post([gone = LetGo{std::move(before), std::move(shownBefore)}] {});
}

void NuvraStore::shownChanged() {
  emit changed();
  freezeTimer_.arm(shown_.grouped());
}

// --- Calls of the views -----------------------------------------------------------------------

std::optional<JournalEntry> NuvraStore::save(const QString& text, qint64 nowMs) {
  const QString body = text.trimmed();
  if (body.isEmpty() || opening_) return std::nullopt;
  const JournalEntry entry{newEntryId(), nowMs, body, offsetMinutesAt(nowMs, zone_)};
  // Refused before anything is written: a day file that cannot be read back would hold its day.
  if (const auto refused = NuvraArchive::unwritable(entry, zone_)) {
    reportProblem(StoreProblem::notSaved(StoreProblem::unwritable(*refused)));
    return std::nullopt;
  }
  // Refused at once, its words still in the writer's field: an answer from the queue could come
  // after this store is let go (a stand-in while day files move), with no one left to give them back.
  if (refusal_) {
    reportProblem(StoreProblem::notSaved(*refusal_));
    return std::nullopt;
  }
  const quint64 number = ++savesMade_;
  shown_.addSent(entry, number);
  shownChanged();
  // Kept until the engine reports it stored: a kill before then finds it at the next start.
  if (kept_) kept_->keep(journalId_, entry);
  // Dropped untaken (the app quits), the ticket records the entry as it goes.
  auto ticket = std::make_shared<PendingSaves::Ticket>(entry, records_, journalId_, now_(), ticketRefused());
  run([ticket, number, self = QPointer(this), kept = std::weak_ptr(kept_)](JournalEngine& engine) {
    ticket->taken = true;
    const bool held = engine.save(ticket->entry, number);
    onMain([self, kept, held, entry = ticket->entry] {
      // Refused, its words go back to the writer, whose draft keeps them from here on.
      if (const auto live = kept.lock()) live->forget(entry.id);
      if (self && !held) emit self->unsaved(entry);
    });
  });
  return entry;
}

PendingSaves::Ticket::Refused NuvraStore::ticketRefused() {
  return [self = QPointer(this), kept = kept_ != nullptr](const JournalEntry& entry, const CoreFailure& reason) {
    onMain([self, kept, entry, reason] {
      if (!self) return;  // the kept copy stays for the next start, which tells of it if refused again
      if (kept) return self->reportProblem(StoreProblem::keptForNextStart(reason));
      self->reportProblem(StoreProblem::notSaved(reason));
      emit self->unsaved(entry);
    });
  };
}

void NuvraStore::reportProblem(const QString& message) {
  run([message, n = ++problemsAsked_](JournalEngine& engine) { engine.reportProblem(message, n); });
  // Shown at once: the words it refused are still with the writer, who reads why now.
  StoreProblem::addTo(snapshot_.problems, message);
  emit problemChanged(problem());
}

void NuvraStore::dismissProblem() {
  run([n = ++problemsAsked_](JournalEngine& engine) { engine.dismissProblems(n); });
  if (snapshot_.problems.isEmpty()) return;
  snapshot_.problems.clear();
  emit problemChanged(QString());
}

void NuvraStore::openFolder(const QString& folder) {
  if (!mount_ || !mount_->set(folder)) return;
  askRead();
  emit readingChanged();
}

void NuvraStore::takeOutsideChanges(const QStringList& paths) {
  const bool ours = paths.isEmpty() || std::any_of(paths.begin(), paths.end(), [this](const QString& path) {
                      return path.startsWith(archivePrefix_);
                    });
  if (!ours) return;
  run([paths](JournalEngine& engine) {
    engine.folderChanged(paths.isEmpty() ? std::nullopt : std::optional(paths));
  });
}

void NuvraStore::takeInBehind() {
  run([](JournalEngine& engine) {
    engine.reload();
    engine.refreshConflicts();
  });
}

void NuvraStore::retire() {
  run([](JournalEngine& engine) { engine.retire(); });
  // What its journal held may be another's by now: nothing read shows from here on.
  retired_ = true;
  shown_.clear();
  shownChanged();
}

void NuvraStore::resolve(Way way, OpenConflict conflict, const QString& merged,
                         std::function<void(Resolution)> answered) {
  run([way, conflict, merged, answered = std::move(answered), self = QPointer(this)](JournalEngine& engine) {
    onMain([self, answered, done = engine.resolve(way, conflict, merged)] {
      if (self) answered(done);
    });
  });
}

// --- Reads for the views ----------------------------------------------------------------------

CoreResult<std::optional<QString>> NuvraStore::storedBody(const QString& documentId) const {
  return EntryHistory::storedBody(records_.get(), documentId);
}

CoreResult<std::optional<QString>> NuvraStore::revisionBody(const QString& rev) const {
  return EntryHistory::revisionBody(conflicts_.get(), rev);
}

std::optional<QString> NuvraStore::journalHolding(const QString& documentId, const QStringList& journalIds) {
  return EntryHistory::journalHolding(records_.get(), documentId, journalIds,
                                      [this](const QString& why) { reportProblem(why); });
}

void NuvraStore::readRevisions(const QString& documentId,
                               std::function<void(CoreResult<QList<Revision>>)> answered) {
  run([conflicts = conflicts_, documentId, answered = std::move(answered), self = QPointer(this)](JournalEngine&) {
    onMain([self, answered, listed = EntryHistory::revisions(conflicts.get(), documentId)] {
      if (!self) return;
      if (!listed) self->reportProblem(listed.error());
      answered(listed);
    });
  });
}

QList<Revision> NuvraStore::revisions(const QString& documentId) {
  CoreResult<QList<Revision>> listed = EntryHistory::revisions(conflicts_.get(), documentId);
  if (!listed) reportProblem(listed.error());
  return std::move(listed).value_or({});
}

CoreResult<QList<Revision>> NuvraStore::earlierOutside(const OpenConflict& conflict) const {
  return EntryHistory::earlierOutside(conflicts_.get(), conflict);
}

}  // namespace nuvra

#include "moc_nuvra_store.cpp"
