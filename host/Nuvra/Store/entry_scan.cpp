/*
 * Finds journal entries by their text and makes the sample entries. findHits trims the query
 * first, so a backed search object and the fallback scanHits get the same text, and a blank query
 * ends before either is asked. Hits from the scan keep the order of the entries given.
 */
#include "Nuvra/Store/entry_scan.h"

#include <QTextBoundaryFinder>

namespace nuvra {
namespace {

constexpr qsizetype kSnippetLength = 200;

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, qsizetype count) {
  // Counting graphemes keeps a letter and its combining accent together, where a cut by UTF-16
  // units could split them.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // No boundary is left, so the text has fewer than `count` characters and is returned whole.
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

}  // namespace

QStringView trimSpacesAndTabs(QStringView text) {
  const auto isSpaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (!text.isEmpty() && isSpaceOrTab(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && isSpaceOrTab(text.back())) text.chop(1);
  return text;
}

QList<SearchHit> scanHits(const QList<JournalEntry>& entries, QStringView trimmed) {
  QList<SearchHit> hits;
  for (const JournalEntry& entry : entries) {
    if (!entry.body.contains(trimmed, Qt::CaseInsensitive)) continue;
    // The scan ranks nothing, so the score is 0, and the creation time fills both time fields.
    hits.append(SearchHit{entry.id, std::nullopt, leadingCharacters(entry.body, kSnippetLength), entry.createdAt,
                          entry.createdAt, 0, QStringLiteral("log")});
  }
  return hits;
}

EntryHits findHits(const QList<JournalEntry>& shown, const QString& query, const EntrySearch* search) {
  const QStringView trimmed = trimSpacesAndTabs(query);
  if (trimmed.isEmpty()) return QList<SearchHit>{};
  if (search && search->isBacked()) return search->documents(trimmed.toString(), QStringLiteral("log"), 50);
  return scanHits(shown, trimmed);
}

QList<JournalEntry> starterEntries(qint64 nowMs) {
  // The last sample, 28 hours back, falls on an earlier day even when a clock change makes a day
  // 25 hours long.
  constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute;
  return {
      {newEntryId(), nowMs - 30 * kMinute,
       QString::fromUtf8("Shipped the violet colorset. The cerise one is next \u2014 #native")},
      {newEntryId(), nowMs - 3 * kHour,
       QStringLiteral("**Standup**\nUnblocked the OstrelShell extraction; tasks is green.")},
      {newEntryId(), nowMs - 28 * kHour, QStringLiteral("A quiet morning of reading before the build. #reading")},
  };
}

}  // namespace nuvra
