// Pacing: how bulk work (a first read of the folder, a large ingest, the rewrites behind them) is cut
// so that the window's events never wait long behind it. Every setting in one place, each with why.
#pragma once

#include <QtGlobal>
#include <cstddef>

namespace nuvra::Pacing {

// Entries listed ahead of the whole journal: more than a window shows at first.
constexpr qsizetype kNewestShownFirst = 50;

// How often a read of the whole folder tells the window how far it has come.
constexpr qint64 kProgressEveryMs = 100;

// How long bulk work runs before the events queued meanwhile are taken. An event of the window's
// ends a slice at once: this bounds what the rest waits for (an outside change, the engine's own).
constexpr qint64 kSliceMs = 25;

// The same for a first read, its commit included. Each commit writes every index page its entries
// touched, and waits for the disk: a read commits seldom, since no event of the window waits for
// its budget. Its first days are shown soon.
constexpr qint64 kReadSliceMs = 1000;
constexpr qint64 kFirstReadSliceMs = 70;

// What a save may wait for behind a first read: the rest of the items being applied, then the
// commit of what the read holds open, each at the pace of those before. A commit writes every page
// its entries touched, and the random keys of the indexes touch most of them whatever the items'
// number: the read holds its items open across parts until their commit would take half of this,
// someone waits, or the window is due to hear of them.
constexpr qint64 kReadCommitMs = 80;

// What a first read commits before the database's log is copied back into its file, beside the
// queue, where no save waits for it (the read's commits leave it to these copies): a few thousand
// pages, an item writing one and a half or so, so that the log is copied back as the read goes.
constexpr size_t kCopyLogItems = 3000;

// Changed day files that are taken in in slices, as a first read is: a copy of a folder back over
// it, a checkout of an older one.
constexpr qsizetype kManyFiles = 16;

// The plans of many days are applied in one transaction while they hold at most this many items:
// each commit writes every page its entries touched, but a save waits for a whole part.
constexpr size_t kPlanPart = 200;
// The same for a read no save can wait on, on the thread saves are made on.
constexpr size_t kPlanPartAlone = 5000;

// The days of a sliced listing of the journal listed at a time: a few milliseconds' work.
constexpr qsizetype kListedDays = 64;

// How many days a rewrite writes ahead of the one it puts in place: their syncs run side by side,
// and a slice waits for none of them at its end.
constexpr qsizetype kStagedAhead = 16;

// The day files read and parsed ahead of the engine's thread, and their text at most: enough to
// keep the database busy, little enough that a pause leaves little to check again.
constexpr qsizetype kFilesAhead = 256;
constexpr qsizetype kFilesAheadBytes = qsizetype{16} << 20;

}  // namespace nuvra::Pacing
