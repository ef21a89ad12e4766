#include "Nuvra/Store/nuvra_store.h"

#include <QCoreApplication>
#include <QSet>
#include <QDateTime>
#include <QTextBoundaryFinder>
#include <QThread>
#include <algorithm>
#include <limits>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/freeze_window.h"
#include "Nuvra/Store/store_problem.h"
#include "platform/main_queue.h"
#include "platform/unified_log.h"

namespace nuvra {

using ostrel::shell::FolderMount;

namespace {

constexpr qint64 kMinTimerDelayMs = 500;
constexpr qsizetype kSnippetLength = 200;
// Entries listed ahead of the whole journal: more than a window shows at first.
constexpr qsizetype kNewestShownFirst = 50;

bool newerFirst(const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; }

// Whether `entries`, newest first, hold one with the entry's id and time.
bool holdsEntry(const QList<JournalEntry>& entries, const JournalEntry& entry) {
  const auto [first, last] = std::equal_range(entries.cbegin(), entries.cend(), entry, newerFirst);
  return std::any_of(first, last, [&](const JournalEntry& e) { return e.id == entry.id; });
}

// `days` (NuvraDay::group of some entries) with `fresh`, newest first, added after the entries of
// the same time: the grouping of those entries merged with `fresh`.
void addToDays(QList<EntryDay>& days, const QList<JournalEntry>& fresh, const QTimeZone& zone) {
  for (const JournalEntry& entry : fresh) {
    const qint64 day = localDate(entry.createdAt, zone).startOfDay(zone).toMSecsSinceEpoch();
    auto at = std::lower_bound(days.begin(), days.end(), day, [](const EntryDay& d, qint64 v) { return d.date > v; });
    if (at == days.end() || at->date != day) at = days.insert(at, EntryDay{day, {}});
    at->entries.insert(std::upper_bound(at->entries.begin(), at->entries.end(), entry, newerFirst), entry);
  }
}

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, qsizetype count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

// The entry as the database holds it, or why it could not be read; an empty value when no live
// entry has the id (none there, or deleted).
CoreResult<std::optional<JournalEntry>> readLiveEntry(DiskIngest::RecordsFacade& records, const QString& id) {
  const auto json = callCore([&] { return records.get(id.toStdString()); });
  if (!json) return ostrel::err(json.error());
  if (!*json) return std::optional<JournalEntry>();
  const WireResult<nlohmann::json> parsed = parseWireJson(**json);
  if (!parsed) return ostrel::err(unreadableAnswer(parsed.error()));
  if (!parsed->is_object()) return ostrel::err(unreadableAnswer(WireError{WireError::Kind::wrongShape, {}}));
  WireResult<JournalEntry> entry = EntryCodec::decode(**json);
  if (!entry) return ostrel::err(unreadableAnswer(entry.error()));
  const auto deleted = parsed->find("deletedAt");
  if (deleted != parsed->end() && !deleted->is_null()) return std::optional<JournalEntry>();
  return std::optional<JournalEntry>(std::move(*entry));
}

}  // namespace

NuvraStore::NuvraStore(std::shared_ptr<RecordsFacade> records, const QString& journalId,
                       const QString& archivePrefix, const QTimeZone& zone, NuvraStoreServices services,
                       QObject* parent)
    : QObject(parent),
      records_(std::move(records)),
      journalId_(journalId),
      archivePrefix_(archivePrefix),
      zone_(zone),
      now_(services.now ? std::move(services.now) : ostrel::platform::NowMs(ostrel::platform::wallClockMs)),
      ownTimers_(services.timers ? nullptr : std::make_unique<ostrel::platform::MainQueue>()),
      timers_(services.timers ? services.timers : ownTimers_.get()),
      sync_(new JournalSync(services.notifications ? *services.notifications
                                                   : ostrel::platform::NotificationCenter::defaultCenter(),
                            journalId, this)),
      context_(std::make_shared<ReadContext>()),
      saves_(records_, journalId, services.gate, services.recordQueue),
      touched_(context_->ledger, zone, archivePrefix),
      readInBackground_(services.readFolderInBackground),
      keepOnlyWhatIsStored_(services.keepOnlyWhatIsStored),
      opening_(services.opening) {
  context_->journal.gate = std::move(services.gate);
}

NuvraStore::NuvraStore(std::optional<QList<JournalEntry>> entries, std::shared_ptr<FolderMount> mount,
                       const QTimeZone& zone, NuvraStoreServices services, QObject* parent)
    : NuvraStore(nullptr, QString::fromLatin1(kRootJournalId), QStringLiteral("Journal/"), zone, std::move(services),
                 parent) {
  entries_ = entries ? std::move(*entries) : starterFixture(now_());
  newestFirst_ = std::is_sorted(entries_.cbegin(), entries_.cend(), newerFirst);
  loaded_ = true;
  startBinding(std::move(mount), [context = context_, zone](FolderMount& m, const std::optional<QStringList>&) {
    std::lock_guard guard(context->running);
    const quint64 startedAt = context->changes.load();
    DiskRead read = DiskFiles::readFromDisk(m, *context->ledger, zone);
    read.startedAt = startedAt;
    return read;
  });
  readingFolder_ = readingFolder_ || opening_;
  scheduleFreezeTimer(now_());
}

NuvraStore::NuvraStore(std::shared_ptr<RecordsFacade> records, std::shared_ptr<ConflictFacade> conflicts,
                       std::shared_ptr<FolderMount> mount, const QTimeZone& zone, const QString& journalId,
                       std::optional<QString> archivePrefix, NuvraStoreServices services, QObject* parent)
    : NuvraStore(std::move(records), journalId, archivePrefix.value_or(Journals::archivePrefix(journalId, QString())),
                 zone, std::move(services), parent) {
  Q_ASSERT(records_);
  conflicts_ = std::move(conflicts);
  context_->records = records_;
  context_->conflicts = conflicts_;
  context_->journal.id = journalId_;
  context_->journal.archivePrefix = archivePrefix_;
  context_->zone = zone_;
  context_->now = now_;
  if (readInBackground_ && mount && mount->isMounted()) {
    loadInBackground(*mount);
  } else if (auto loaded = DiskIngest::loadAll(*records_, journalId_)) {
    entries_ = std::move(*loaded);
    newestFirst_ = std::is_sorted(entries_.cbegin(), entries_.cend(), newerFirst);
    loaded_ = true;
  } else {
    reportProblem(StoreProblem::notListed(loaded.error()));
  }
  if (readInBackground_) reportFilesRead();
  startBinding(std::move(mount), [context = context_](FolderMount& m, const std::optional<QStringList>& changed) {
    std::lock_guard guard(context->running);
    if (context->released.load()) return DiskRead{};
    const quint64 startedAt = context->changes.load();
    // On the main thread no save can be waiting for the database meanwhile.
    const bool alone = QThread::currentThread() == QCoreApplication::instance()->thread();
    DiskRead read = DiskIngest::reconcileFromDisk(m, *context->records, context->conflicts.get(), context->zone,
                                                  context->journal, changed, *context->ledger, context->now(),
                                                  changed ? DiskIngest::OnFilesRead() : context->onFilesRead,
                                                  alone ? DiskIngest::kPlanPartAlone : DiskIngest::kPlanPart);
    read.startedAt = startedAt;
    return read;
  });
  refreshConflicts();
  scheduleFreezeTimer(now_());
  startCrossWindowSync();
}

NuvraStore::~NuvraStore() {
  context_->released = true;
  // A save still waiting to be recorded is recorded now: before the first read has written its day
  // file, the database is the only place that can hold it.
  saves_.recordTheRest(now_());
  binding_.reset();
  if (freezeTimer_) timers_->cancel(*freezeTimer_);
}

void NuvraStore::loadInBackground(FolderMount& mount) {
  mount.post([context = context_, self = QPointer(this), nowMs = now_()]() mutable {
    const quint64 startedAt = context->changes.load();
    // The newest days first, which the stream shows, then the whole journal behind them.
    // A failure here is the whole listing's too, which says why.
    auto newest = DiskIngest::loadNewest(*context->records, context->journal.id, context->zone, nowMs,
                                         kNewestShownFirst);
    if (newest && *newest) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, entries = std::move((*newest)->entries)]() mutable {
            if (self && !self->loaded_ && !self->quitting() && !self->retired()) {
              self->showNewest(std::move(entries));
            }
          },
          Qt::QueuedConnection);
    }
    CoreResult<QList<JournalEntry>> loaded = DiskIngest::loadAll(*context->records, context->journal.id);
    // Grouped here: the main thread would pause for it.
    std::optional<QList<EntryDay>> days;
    if (loaded) days = NuvraDay::group(*loaded, context->zone);
    // The context goes back with the result: the facades are never released on the mount's queue.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context = std::move(context), self = std::move(self), loaded = std::move(loaded), days = std::move(days),
         startedAt]() mutable {
          // A read or a reload came first, the store was let go, or the app quits: nothing more is shown.
          if (!self || self->loaded_ || self->quitting() || self->retired()) return;
          if (!loaded) return self->reportProblem(StoreProblem::notListed(loaded.error()));
          self->loaded_ = true;
          const qsizetype listed = loaded->size();
          QList<JournalEntry> merged = self->saves_.mergedInto(std::move(*loaded), startedAt, self->zone_);
          if (merged.size() != listed) days.reset();  // saves kept: grouped again
          self->assign(std::move(merged), false, std::move(days));
        },
        Qt::QueuedConnection);
  });
}

void NuvraStore::showNewest(QList<JournalEntry> newest) {
  // Before the journal is listed, the store shows only what was saved here.
  QSet<QString> listed;
  for (const JournalEntry& entry : std::as_const(newest)) listed.insert(entry.id);
  QList<JournalEntry> saved = entries_;
  saved.removeIf([&](const JournalEntry& entry) { return listed.contains(entry.id); });
  std::stable_sort(saved.begin(), saved.end(), newerFirst);
  QList<JournalEntry> shown;
  shown.reserve(newest.size() + saved.size());
  std::merge(newest.begin(), newest.end(), saved.begin(), saved.end(), std::back_inserter(shown), newerFirst);
  assign(std::move(shown), false);
}

void NuvraStore::reportFilesRead() {
  // Gathered on the mount's queue; one report at a time is on its way to the main thread, which
  // takes everything gathered by the time it gets to it. However fast files are read, the main
  // thread then has at most one report waiting, so a window closed meanwhile quits at once.
  struct Gathered {
    std::mutex mutex;
    DiskIngest::FilesRead read;
    bool posted = false;
  };
  auto gathered = std::make_shared<Gathered>();
  context_->onFilesRead = [gathered, self = QPointer(this)](DiskIngest::FilesRead read) {
    {
      std::lock_guard guard(gathered->mutex);
      gathered->read.entries.append(std::move(read.entries));
      gathered->read.done = read.done;
      gathered->read.total = read.total;
      const qint64 step = std::max<qint64>(1, read.total / 100);
      if (gathered->posted || (read.done % step != 0 && read.done != read.total)) return;
      gathered->posted = true;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [gathered, self] {
          DiskIngest::FilesRead taken;
          {
            std::lock_guard guard(gathered->mutex);
            taken = std::exchange(gathered->read, {});
            gathered->posted = false;
          }
          if (self) self->showFilesRead(std::move(taken));
        },
        Qt::QueuedConnection);
  };
}

void NuvraStore::showFilesRead(DiskIngest::FilesRead read) {
  if (!readingFolder_ || quitting() || retired()) return;  // applied already, a later read, or too late
  readProgress_ = {read.done, read.total};
  // Shown, not written back: the read's own result replaces them. The entries not shown yet are
  // merged in; the journal is neither copied nor sorted again for each report.
  const bool inOrder = newestFirst_;
  QList<JournalEntry> shown = entries_;
  if (!inOrder) std::stable_sort(shown.begin(), shown.end(), newerFirst);  // a save went in ahead
  QList<JournalEntry> fresh = std::move(read.entries);
  fresh.removeIf([&](const JournalEntry& entry) { return holdsEntry(shown, entry); });
  if (!fresh.isEmpty()) {
    std::stable_sort(fresh.begin(), fresh.end(), newerFirst);
    std::optional<QList<EntryDay>> days = inOrder ? std::exchange(days_, std::nullopt) : std::nullopt;
    if (days) addToDays(*days, fresh, zone_);
    QList<JournalEntry> merged;
    if (inOrder && (shown.isEmpty() || !newerFirst(fresh.constFirst(), shown.constLast()))) {
      // Older than all shown, as a read that takes the newest days first finds them: they go at the
      // end, in place, since copying tens of thousands of entries costs the window a pause.
      shown = {};
      merged = std::exchange(entries_, {});
      merged.append(fresh);
    } else {
      merged.reserve(shown.size() + fresh.size());
      std::merge(shown.cbegin(), shown.cend(), fresh.cbegin(), fresh.cend(), std::back_inserter(merged), newerFirst);
    }
    assign(std::move(merged), false, std::move(days));
  }
  emit readingChanged();
}

void NuvraStore::startBinding(std::shared_ptr<FolderMount> mount, Binding::Read read) {
  if (mount) connect(mount.get(), &FolderMount::failed, this, &NuvraStore::markFailedWrite);
  readStep_ = read;
  binding_ = std::make_unique<Binding>(
      std::move(mount), std::move(read),
      [self = QPointer(this)](DiskRead value) {
        if (self) self->apply(std::move(value), true);
      },
      [self = QPointer(this)](FolderMount&, const DiskRead& previous) {
        if (self && previous.entries) self->syncToDisk({&*previous.entries});
      },
      archivePrefix_);
  if (readInBackground_) {
    readingFolder_ = binding_->startInBackground();
  } else {
    binding_->start();
  }
}

// --- Entries ---------------------------------------------------------------------------------

void NuvraStore::setEntries(QList<JournalEntry> entries) { assign(std::move(entries), true); }

void NuvraStore::assign(QList<JournalEntry> entries, bool writeBack, std::optional<QList<EntryDay>> days) {
  QList<JournalEntry> previous = std::exchange(entries_, std::move(entries));
  newestFirst_ = std::is_sorted(entries_.cbegin(), entries_.cend(), newerFirst);
  days_ = std::move(days);
  emit changed();
  if (writeBack && binding_ && !inSync_) {
    DiskRead before;
    before.entries = std::move(previous);
    binding_->didMutate(before);
  }
  scheduleFreezeTimer(now_());
}

std::optional<JournalEntry> NuvraStore::save(const QString& text, qint64 nowMs) {
  const QString body = text.trimmed();
  if (body.isEmpty() || opening_) return std::nullopt;
  const JournalEntry entry{newEntryId(), nowMs, body};
  // Refused before anything is written: a day file that cannot be read back would hold its day.
  if (const auto refused = NuvraArchive::unwritable(entry, zone_)) {
    reportProblem(StoreProblem::notSaved(StoreProblem::unwritable(*refused)));
    return std::nullopt;
  }
  saves_.add(entry, ++context_->changes);
  // The read holds the database for up to a second at a time; later saves keep their order.
  const bool behind = records_ && (readingFolder_ || !saves_.recording().isEmpty());
  if (behind) saves_.markRecording(entry.id);  // shown pending from the first redraw
  QList<JournalEntry> next;
  next.reserve(entries_.size() + 1);
  next.append(entry);
  next.append(entries_);
  setEntries(std::move(next));
  if (!records_ && !keepOnlyWhatIsStored_) return entry;
  if (behind) {
    saves_.recordBehind(entry, now_(),
                        [self = QPointer(this)](const JournalEntry& e, const std::optional<QString>& refused) {
                          if (self) self->recordedBehind(e, refused);
                        });
    return entry;
  }
  const std::optional<QString> refused =
      records_ ? saves_.record(entry, now_()) : std::optional(StoreProblem::noFolderAndNoDatabase());
  if (!settle(entry, refused)) return std::nullopt;
  return entry;
}

bool NuvraStore::settle(const JournalEntry& entry, const std::optional<QString>& refused) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!refused) {
    saves_.markStored(entry.id);
    sync_->postJournalChanged();
    return true;
  }
  if (dayFileHolds(entry)) {
    if (records_) reportProblem(StoreProblem::keptInDayFileOnly(*refused, mount->url().value_or(QString())));
    return true;
  }
  // Held nowhere: it must not look saved, and must not be dropped later either.
  saves_.remove(entry.id);
  QList<JournalEntry> without = entries_;
  without.removeIf([&](const JournalEntry& e) { return e.id == entry.id; });
  assign(std::move(without), false);
  QString reason = *refused;
  const bool deleted = context_->journal.gate && context_->journal.gate->isClosed(journalId_);
  if (mount && mount->isMounted() && !deleted) {
    reason = StoreProblem::dayFileNotWritten(NuvraArchive::dayFilePath(entry.createdAt, zone_, archivePrefix_),
                                             mount->url());
  }
  reportProblem(StoreProblem::notSaved(reason));
  return false;
}

void NuvraStore::recordedBehind(const JournalEntry& entry, const std::optional<QString>& refused) {
  if (settle(entry, refused)) {
    emit changed();  // no longer pending
  } else {
    emit unsaved(entry);
  }
}

bool NuvraStore::quitting() const {
  const FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  return mount && mount->stopping();
}

bool NuvraStore::dayFileHolds(const JournalEntry& entry) const {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!mount || !mount->isMounted() || mount->stopping()) return false;
  return touched_.fileHolds(*mount, entriesOn(entry.createdAt, zone_), entry.createdAt);
}

void NuvraStore::reportProblem(const QString& message) {
  static const ostrel::platform::UnifiedLogger log("com.brackwheel.nuvra", "NuvraStore");
  log.error(message);
  constexpr qsizetype kShown = 3;
  problems_.removeAll(message);
  problems_.append(message);
  if (problems_.size() > kShown) problems_.remove(0, problems_.size() - kShown);
  emit problemChanged(problem());
}

void NuvraStore::dismissProblem() {
  if (problems_.isEmpty()) return;
  problems_.clear();
  emit problemChanged(QString());
}

std::optional<std::string> NuvraStore::journalArgument() const {
  if (journalId_ == QLatin1StringView(kRootJournalId)) return std::nullopt;
  return journalId_.toStdString();
}

QList<JournalEntry> NuvraStore::entriesOn(qint64 ms, const QTimeZone& zone) const {
  const QDate date = localDate(ms, zone);
  if (zone == zone_) {
    // Looked up in the grouping the windows draw from, not found by a pass over the whole journal.
    if (!days_) days_ = NuvraDay::group(entries_, zone_);
    const qint64 start = date.startOfDay(zone).toMSecsSinceEpoch();
    const auto at = std::lower_bound(days_->cbegin(), days_->cend(), start,
                                     [](const EntryDay& d, qint64 v) { return d.date > v; });
    return at != days_->cend() && at->date == start ? at->entries : QList<JournalEntry>{};
  }
  QList<JournalEntry> day;
  for (const JournalEntry& entry : entries_) {
    if (localDate(entry.createdAt, zone) == date) day.append(entry);
  }
  std::stable_sort(day.begin(), day.end(), newerFirst);
  return day;
}

QList<EntryDay> NuvraStore::days(const QTimeZone& zone, qint64 nowMs) const {
  QList<EntryDay> days;
  if (zone == zone_) {
    if (!days_) days_ = NuvraDay::group(entries_, zone_);
    days = *days_;
  } else {
    days = NuvraDay::group(entries_, zone);
  }
  const qint64 today = localDate(nowMs, zone).startOfDay(zone).toMSecsSinceEpoch();
  if (std::none_of(days.begin(), days.end(), [today](const EntryDay& day) { return day.date == today; })) {
    days.prepend(EntryDay{today, {}});
  }
  return days;
}

QStringView trimSpacesAndTabs(QStringView text) {
  const auto isSpaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (!text.isEmpty() && isSpaceOrTab(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && isSpaceOrTab(text.back())) text.chop(1);
  return text;
}

QList<SearchHit> NuvraStore::findHits(const QString& query, const EntrySearch* search) const {
  const QStringView trimmed = trimSpacesAndTabs(query);
  if (trimmed.isEmpty()) return {};
  if (search && search->isBacked()) return search->documents(trimmed.toString(), QStringLiteral("log"), 50);
  return scanHits(entries_, trimmed);
}

QList<SearchHit> NuvraStore::scanHits(const QList<JournalEntry>& entries, QStringView trimmed) {
  QList<SearchHit> hits;
  for (const JournalEntry& entry : entries) {
    if (!entry.body.contains(trimmed, Qt::CaseInsensitive)) continue;
    hits.append(SearchHit{entry.id, std::nullopt, leadingCharacters(entry.body, kSnippetLength), entry.createdAt,
                          entry.createdAt, 0, QStringLiteral("log")});
  }
  return hits;
}

QList<JournalEntry> NuvraStore::starterFixture(qint64 nowMs) {
  constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute;
  return {
      {newEntryId(), nowMs - 30 * kMinute,
       QString::fromUtf8("Shipped the violet colorset. The cerise one is next \u2014 #native")},
      {newEntryId(), nowMs - 3 * kHour,
       QStringLiteral("**Standup**\nUnblocked the OstrelShell extraction; tasks is green.")},
      {newEntryId(), nowMs - 28 * kHour, QStringLiteral("A quiet morning of reading before the build. #reading")},
  };
}

// --- Other windows ---------------------------------------------------------------------------

void NuvraStore::startCrossWindowSync() {
  connect(sync_, &JournalSync::reloadAll, this, &NuvraStore::reload);
  connect(sync_, &JournalSync::reloadSome, this,
          [this](const QStringList& changedIds, const QStringList& createdIds) {
            reloadEntries(changedIds, createdIds);
          });
  connect(sync_, &JournalSync::reloadBehind, this, &NuvraStore::reloadBehind);
  connect(sync_, &JournalSync::conflictsChanged, this, &NuvraStore::refreshConflicts);
  sync_->listen();
}

void NuvraStore::reload() {
  if (!records_) return;
  CoreResult<QList<JournalEntry>> loaded = DiskIngest::loadAll(*records_, journalId_);
  // An empty list here would remove every day file.
  if (!loaded) return reportProblem(StoreProblem::notListed(loaded.error()));
  QList<JournalEntry> merged = saves_.mergedInto(std::move(*loaded), context_->changes.load(), zone_);
  if (!loaded_) {
    loaded_ = true;
    assign(std::move(merged), false);  // never written back: the files were never compared with it
    return;
  }
  setEntries(std::move(merged));
}

void NuvraStore::reloadBehind() {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!records_ || !loaded_ || !mount || !mount->isMounted()) return reload();
  // The days are written from the list the database gives, against the entries shown now; what
  // changes here meanwhile is written again once the list is shown.
  mount->post([mount, context = context_, shown = entries_, skip = outsideEdits_.notTakenInPaths(),
               self = QPointer(this)]() mutable {
    const quint64 startedAt = context->changes.load();
    CoreResult<QList<JournalEntry>> loaded = DiskIngest::loadAll(*context->records, context->journal.id);
    TouchedDays::Unseen unseen;
    if (loaded && !mount->stopping()) {
      unseen = TouchedDays::writeDays(
          *mount, *context->ledger, *loaded,
          TouchedDays::changedDays(shown, *loaded, context->zone, context->journal.archivePrefix), context->zone, skip,
          nullptr);
    }
    // The context goes back with the result: the facades are never released on the mount's queue.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context = std::move(context), self = std::move(self), loaded = std::move(loaded), unseen = std::move(unseen),
         startedAt]() mutable {
          if (!self || self->quitting()) return;
          if (!loaded) return self->reportProblem(StoreProblem::notListed(loaded.error()));
          self->reloadedBehind(std::move(*loaded), startedAt, std::move(unseen));
        },
        Qt::QueuedConnection);
  });
}

void NuvraStore::reloadedBehind(QList<JournalEntry> loaded, quint64 startedAt, TouchedDays::Unseen unseen) {
  const bool changedMeanwhile = context_->changes.load() != startedAt;
  QList<JournalEntry> merged = saves_.mergedInto(loaded, startedAt, zone_);
  const bool keptPending = merged.size() != loaded.size();
  assign(std::move(merged), false);
  takeInUnseen(std::move(unseen));
  // The files hold the list as the database gave it: what was saved or written here meanwhile follows.
  if (changedMeanwhile || keptPending) syncToDisk({&loaded});
}

void NuvraStore::reloadEntries(const QStringList& changedIds, const QStringList& createdIds) {
  if (!records_) return;
  if (!loaded_) return reload();
  QList<JournalEntry> next = entries_;
  for (const QString& id : changedIds + createdIds) {
    CoreResult<std::optional<JournalEntry>> read = readLiveEntry(*records_, id);
    if (!read) return reload();  // which says why, should it fail too
    std::optional<JournalEntry>& live = *read;
    const auto it = std::find_if(next.begin(), next.end(), [&](const JournalEntry& e) { return e.id == id; });
    if (it != next.end() && live && it->createdAt == live->createdAt) {
      *it = std::move(*live);  // in place: the order stays
      continue;
    }
    if (it == next.end() && !createdIds.contains(id)) continue;
    if (it != next.end()) next.erase(it);
    if (live) next.insert(std::upper_bound(next.begin(), next.end(), *live, newerFirst), *live);
  }
  setEntries(std::move(next));
}

// --- Conflicts -------------------------------------------------------------------------------

void NuvraStore::refreshConflicts() {
  std::optional<QList<OpenConflict>> open;
  if (conflicts_) {
    const auto json = callCore([&] { return conflicts_->listOpen(); });
    CoreResult<QList<OpenConflict>> listed = json ? decoded(decodeOpenConflicts(*json)) : ostrel::err(json.error());
    if (listed) {
      open = std::move(*listed);
    } else {
      reportProblem(StoreProblem::conflictsNotRead(listed.error()));
    }
  }
  if (!open) {
    if (openConflicts_.isEmpty()) return;
    open.emplace();
  }
  openConflicts_ = std::move(*open);
  emit changed();
}

CoreResult<std::optional<QString>> NuvraStore::storedBody(const QString& documentId) const {
  if (!records_) return std::optional<QString>();
  CoreResult<std::optional<JournalEntry>> entry = readLiveEntry(*records_, documentId);
  if (!entry) return ostrel::err(entry.error());
  if (!*entry) return std::optional<QString>();
  return std::optional(std::move((*entry)->body));
}

std::optional<QString> NuvraStore::journalHolding(const QString& documentId, const QStringList& journalIds) {
  if (!records_) return std::nullopt;
  for (const QString& journalId : journalIds) {
    const CoreResult<QList<JournalEntry>> entries = DiskIngest::loadAll(*records_, journalId);
    if (!entries) {
      reportProblem(StoreProblem::journalNotFound(entries.error()));
      continue;
    }
    const bool holds = std::any_of(entries->begin(), entries->end(), [&](const JournalEntry& e) {
      return e.id.compare(documentId, Qt::CaseInsensitive) == 0;
    });
    if (holds) return journalId;
  }
  return std::nullopt;
}

QList<Revision> NuvraStore::revisions(const QString& documentId) {
  if (!conflicts_) return {};
  const auto json = callCore([&] { return conflicts_->listRevisions(documentId.toStdString()); });
  CoreResult<QList<Revision>> listed = json ? decoded(decodeRevisions(*json)) : ostrel::err(json.error());
  if (!listed) {
    reportProblem(StoreProblem::historyNotRead(listed.error()));
    return {};
  }
  return std::move(listed).value();
}

NuvraStore::Resolution NuvraStore::resolve(const OpenConflict& conflict, const std::optional<std::string>& body,
                                            qint64 t) {
  const auto resolved =
      callCore([&] { return records_->resolveConflict(conflict.documentId.toStdString(), body, t, t); });
  if (!resolved) return ostrel::err(StoreProblem::resolutionRefused(resolved.error()));
  return {};
}

CoreResult<QString> NuvraStore::theirsBody(const OpenConflict& conflict) const {
  const auto body = callCore([&] { return conflicts_->revisionBody(conflict.theirsRev.toStdString()); });
  if (!body) return ostrel::err(StoreProblem::theirsUnreadable(body.error()));
  if (!*body) return ostrel::err(StoreProblem::theirsGone());
  return QString::fromStdString(**body);
}

NuvraStore::Resolution NuvraStore::keepMine(OpenConflict conflict) {
  if (!records_ || !conflicts_) return ostrel::err(StoreProblem::noDatabaseToResolve());
  if (Resolution done = resolve(conflict, std::nullopt, now_()); !done) return done;
  reserializeDay(conflict.documentId);
  refreshConflicts();
  sync_->postJournalChanged({conflict.documentId});
  return {};
}

NuvraStore::Resolution NuvraStore::keepTheirs(OpenConflict conflict) {
  if (!records_ || !conflicts_) return ostrel::err(StoreProblem::noDatabaseToResolve());
  const CoreResult<QString> body = theirsBody(conflict);
  if (!body) return ostrel::err(body.error());
  if (Resolution done = resolve(conflict, body->toStdString(), now_()); !done) return done;
  reloadEntries({conflict.documentId});
  refreshConflicts();
  sync_->postJournalChanged({conflict.documentId});
  return {};
}

NuvraStore::Resolution NuvraStore::keepBoth(OpenConflict conflict) {
  if (!records_ || !conflicts_) return ostrel::err(StoreProblem::noDatabaseToResolve());
  const CoreResult<QString> body = theirsBody(conflict);
  if (!body) return ostrel::err(body.error());
  const qint64 t = now_();
  const QString copy = newEntryId();
  const auto stored = callCore(
      [&] { return records_->createInJournal(body->toStdString(), copy.toStdString(), t, t, journalArgument()); });
  if (!stored) return ostrel::err(StoreProblem::resolutionRefused(stored.error()));
  // The copy is stored either way: it is shown, and a failed resolution leaves the conflict open.
  const Resolution done = resolve(conflict, std::nullopt, t);
  reloadEntries({conflict.documentId}, {copy});
  refreshConflicts();
  sync_->postJournalChanged({conflict.documentId}, {copy});
  return done;
}

NuvraStore::Resolution NuvraStore::merge(OpenConflict conflict, const QString& body) {
  if (!records_ || !conflicts_) return ostrel::err(StoreProblem::noDatabaseToResolve());
  if (body.trimmed().isEmpty()) return ostrel::err(StoreProblem::emptyMerge());
  if (Resolution done = resolve(conflict, body.toStdString(), now_()); !done) return done;
  reloadEntries({conflict.documentId});
  refreshConflicts();
  sync_->postJournalChanged({conflict.documentId});
  return {};
}

// --- Reads from the folder -------------------------------------------------------------------

void NuvraStore::openFolder(const QString& folder) {
  if (!binding_) return;
  if (!readInBackground_) return binding_->openFolder(folder);
  // As at the start: the folder is read behind the window, which shows its days as they come.
  if (!binding_->openFolderInBackground(folder)) return;
  readingFolder_ = true;
  readProgress_ = {};
  emit readingChanged();
}

void NuvraStore::takeOutsideChanges(const QStringList& paths) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!mount || context_->released.load()) return;
  const bool ours = paths.isEmpty() || std::any_of(paths.begin(), paths.end(), [this](const QString& path) {
                      return path.startsWith(archivePrefix_);
                    });
  if (!ours) return;
  DiskRead read = readStep_(*mount, paths.isEmpty() ? std::nullopt : std::optional(paths));
  // Dropped with the store when it is gone before the main thread gets to it.
  QMetaObject::invokeMethod(
      this,
      [this, read = std::move(read)]() mutable {
        FolderMount* m = binding_ ? binding_->mount() : nullptr;
        if (m && m->isMounted() && !m->stopping()) apply(std::move(read), true);
      },
      Qt::QueuedConnection);
}

void NuvraStore::ingestLater(const QStringList& paths) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!mount || paths.isEmpty()) return;
  // The read step holds the facades; it goes back to the main thread with the result, so that they
  // are never released on the mount's queue.
  mount->post([mount, paths, read = readStep_, self = QPointer(this)]() mutable {
    DiskRead value = read(*mount, paths);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [read = std::move(read), self = std::move(self), value = std::move(value)]() mutable {
          FolderMount* m = self && self->binding_ ? self->binding_->mount() : nullptr;
          if (m && m->isMounted()) self->apply(std::move(value), true);
        },
        Qt::QueuedConnection);
  });
}

void NuvraStore::apply(DiskRead read, bool writeBackAfter) {
  // Let go meanwhile: its journal may be deleted or moved by now, and what was read of it, shown
  // and written back here, would give the journal its entries back.
  if (retired()) return;
  if (std::exchange(readingFolder_, false)) {
    readProgress_ = {};
    emit readingChanged();
  }
  if (outsideEdits_.noteRefusals(read)) emit notTakenInChanged();
  reportUnwritten(read.notWritten);
  for (const QString& problem : std::as_const(read.problems)) reportProblem(problem);
  touched_.blocks().adopt(std::move(read.blocks));
  touched_.markDirtyFiles(read.heldForConflict);
  if (!read.entries) {
    refreshConflictsAfterRead();
    return;
  }
  if (read.onlyDays && !loaded_) {  // some days of a journal never listed whole: it is listed whole
    reload();
    refreshConflictsAfterRead();
    return;
  }
  const bool changedMeanwhile = context_->changes.load() != read.startedAt;
  // Most often the days read are replaced where they lie, and nothing is written back.
  if (read.onlyDays && !changedMeanwhile) {
    QList<JournalEntry> days = saves_.mergedInto(*read.entries, read.startedAt, zone_, read.onlyDays);
    if (days.size() == read.entries->size() && replaceDays(days, *read.onlyDays)) {
      refreshConflictsAfterRead();
      return;
    }
  }
  if (read.onlyDays) {
    read.entries = OutsideEdits::withDaysReplaced(entries_, std::move(*read.entries), *read.onlyDays, zone_);
  }
  QList<JournalEntry> merged = saves_.mergedInto(*read.entries, read.startedAt, zone_, read.onlyDays);
  const bool keptPending = merged.size() != read.entries->size();
  QList<JournalEntry> before = entries_;
  loaded_ = true;
  // Most often what is shown already: the window is not told again.
  if (merged != entries_) assign(std::move(merged), false);
  // The files were written from the read; what was saved or written here meanwhile must follow,
  // behind the window, as a large day takes seconds to write. A store without a database keeps an
  // entry only once its day file holds it: it writes at once.
  if (writeBackAfter && (changedMeanwhile || keptPending)) syncToDisk({&before, &*read.entries}, records_ != nullptr);
  refreshConflictsAfterRead();
}

void NuvraStore::refreshConflictsAfterRead() {
  const QList<OpenConflict> before = openConflicts_;
  refreshConflicts();
  // A conflict found here must reach the banners of the other windows, whatever their journal.
  // No journal named: the entries did not change for the other stores, only the conflicts.
  if (records_ && openConflicts_ != before) {
    sync_->postConflictsChanged();
  }
}

bool NuvraStore::replaceDays(const QList<JournalEntry>& days, const QSet<QDate>& dates) {
  if (!newestFirst_) return false;
  std::optional<OutsideEdits::InPlace> in = OutsideEdits::daysInPlace(entries_, days, dates, zone_);
  if (!in) return false;
  const auto first = entries_.cbegin() + in->from;
  if (std::equal(in->placed.cbegin(), in->placed.cend(), first, first + in->held)) return true;  // shown already

  const qsizetype placed = in->placed.size();
  if (placed == in->held) {
    std::move(in->placed.begin(), in->placed.end(), entries_.begin() + in->from);
  } else {
    QList<JournalEntry> next;
    next.reserve(entries_.size() - in->held + placed);
    std::move(entries_.begin(), entries_.begin() + in->from, std::back_inserter(next));
    std::move(in->placed.begin(), in->placed.end(), std::back_inserter(next));
    std::move(entries_.begin() + in->from + in->held, entries_.end(), std::back_inserter(next));
    entries_ = std::move(next);
  }
  if (days_) {
    for (const QDate& date : dates) {
      EntryDay changed{date.startOfDay(zone_).toMSecsSinceEpoch(), {}};
      for (auto e = entries_.cbegin() + in->from; e != entries_.cbegin() + in->from + placed; ++e) {
        if (localDate(e->createdAt, zone_) == date) changed.entries.append(*e);
      }
      auto it = std::lower_bound(days_->begin(), days_->end(), changed.date,
                                 [](const EntryDay& d, qint64 v) { return d.date > v; });
      const bool listed = it != days_->end() && it->date == changed.date;
      if (changed.entries.isEmpty()) {
        if (listed) days_->erase(it);
      } else if (listed) {
        it->entries = std::move(changed.entries);
      } else {
        days_->insert(it, std::move(changed));
      }
    }
  }
  emit changed();
  scheduleFreezeTimer(now_());
  return true;
}

// --- Write-back ------------------------------------------------------------------------------

void NuvraStore::syncToDisk(const QList<const QList<JournalEntry>*>& previousLists, bool behind) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!loaded_ || inSync_ || !mount || !mount->isMounted()) return;
  ++context_->changes;
  // The first read writes every day from the database, the saves recorded by then included, and
  // what it did not see is written once it is applied: a day file is not read, nor a large day
  // written, here meanwhile.
  if (readingFolder_ && records_) return;
  inSync_ = true;
  for (const QList<JournalEntry>* previous : previousLists) touched_.markChanged(*previous, entries_);
  if (behind || touched_.writingBehind()) {
    // The write under way has the blocks; these days follow it.
    if (!touched_.writingBehind()) writeBehind(*mount);
  } else {
    // Someone else's words are in those files, or another program is writing them: they are taken
    // in behind the window, never read half written here, and the ingest then writes their days.
    takeInUnseen(touched_.writeNow(*mount, entries_, outsideEdits_.notTakenInPaths()));
  }
  inSync_ = false;
}

void NuvraStore::writeBehind(FolderMount& mount) {
  // A failed write reaches the window through the mount's report, which is on its way already.
  touched_.writeBehind(mount, entries_, outsideEdits_.notTakenInPaths(),
                       [self = QPointer(this), startedAt = context_->changes.load()](TouchedDays::Unseen unseen) {
                         if (self) self->wroteBehind(std::move(unseen), startedAt);
                       });
}

void NuvraStore::wroteBehind(TouchedDays::Unseen unseen, quint64 startedAt) {
  const bool changedMeanwhile = context_->changes.load() != startedAt;
  takeInUnseen(std::move(unseen));
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (changedMeanwhile && mount && mount->isMounted() && !quitting()) writeBehind(*mount);
}

void NuvraStore::takeInUnseen(TouchedDays::Unseen unseen) {
  reportUnwritten(unseen.refused);
  // A file already not taken in is left to the watch, which reports it once it changes.
  unseen.paths.removeIf([this](const QString& path) { return outsideEdits_.isNotTakenIn(path); });
  for (const QString& path : std::as_const(unseen.paths)) touched_.markDirty(path, unseen.days.value(path));
  ingestLater(unseen.paths);
}

void NuvraStore::reserializeDay(const QString& documentId) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  if (!mount || !mount->isMounted()) return;
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const JournalEntry& e) { return e.id == documentId; });
  if (it == entries_.end()) return;
  const QList<JournalEntry> day = entriesOn(it->createdAt, zone_);
  if (touched_.writeDayOf(*mount, day, it->createdAt) == DayWrite::refused) {
    reportUnwritten({{NuvraArchive::dayFilePath(it->createdAt, zone_, archivePrefix_),
                      *NuvraArchive::unwritable(day, zone_)}});
  }
}

void NuvraStore::reportUnwritten(const QHash<QString, NuvraArchive::Unwritable>& days) {
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  for (auto it = days.cbegin(); it != days.cend(); ++it) {
    reportProblem(StoreProblem::dayFileRefused(it.key(), it.value(), mount ? mount->url() : std::nullopt));
  }
}

void NuvraStore::markFailedWrite(const ostrel::shell::FolderMountError& error) {
  const bool unreachable = error.kind == ostrel::shell::FolderMountError::Kind::accessDenied;
  if (!unreachable && !error.path.startsWith(archivePrefix_)) return;  // another journal's store tells its window
  FolderMount* mount = binding_ ? binding_->mount() : nullptr;
  reportProblem(StoreProblem::folderFailure(error, mount ? mount->url() : std::nullopt));
  if (unreachable) return;
  touched_.markDirtyFiles({error.path});
}

// --- Freeze timer ----------------------------------------------------------------------------

void NuvraStore::scheduleFreezeTimer(qint64 nowMs) {
  if (freezeTimer_) timers_->cancel(*std::exchange(freezeTimer_, std::nullopt));
  QList<qint64> createdAt;
  if (newestFirst_) {
    // The entries still to freeze lead the list; the oldest of them freezes first.
    qint64 since = std::numeric_limits<qint64>::min();
    if (__builtin_sub_overflow(nowMs, FreezeWindow::kDefaultMs, &since)) since = std::numeric_limits<qint64>::min();
    const auto end = std::partition_point(entries_.cbegin(), entries_.cend(),
                                          [since](const JournalEntry& e) { return e.createdAt >= since; });
    if (end != entries_.cbegin()) createdAt.append(std::prev(end)->createdAt);
  } else {
    createdAt.reserve(entries_.size());
    for (const JournalEntry& e : std::as_const(entries_)) createdAt.append(e.createdAt);
  }
  const std::optional<qint64> next = FreezeWindow::nextFreezeMs(createdAt, nowMs, FreezeWindow::kDefaultMs);
  if (!next) return;
  freezeTimer_ = timers_->postAfter(std::max(*next - nowMs, kMinTimerDelayMs), [self = QPointer(this)] {
    if (!self) return;
    self->freezeTimer_.reset();
    emit self->changed();  // nothing changed but the time: views re-evaluate which days are frozen
    self->scheduleFreezeTimer(self->now_());
  });
}

}  // namespace nuvra

#include "moc_nuvra_store.cpp"
