/*
 * Keeps the list of unfinished folder moves as compact JSON under one key of the defaults, beside
 * an in-memory set of the journals still moving. Recording and forgetting read the stored list,
 * change it and write it back whole. The lock guards the set alone, not the stored list.
 */
#include "Nuvra/Model/journal_moves.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace nuvra {

JournalMoves::JournalMoves(ostrel::platform::Defaults& defaults, QString key)
    : defaults_(defaults), key_(std::move(key)) {
  // Reads through defaults_ and key_, which are initialised before this body runs.
  for (const Move& move : recorded()) moving_.insert(move.journalId);
}

QString JournalMoves::keyOf(const QString& workspaceId) {
  const QString key = QStringLiteral("nuvra.journalMoves");
  return workspaceId == QLatin1StringView("default") ? key : key + QLatin1Char('.') + workspaceId;
}

QList<JournalMoves::Move> JournalMoves::recorded() const {
  QList<Move> moves;
  // Written by this class alone; a value that does not read as its list holds no move.
  const QJsonArray list = QJsonDocument::fromJson(defaults_.value(key_).toString().toUtf8()).array();
  for (const QJsonValue& value : list) {
    const QJsonObject move = value.toObject();
    Move read{move.value(QLatin1StringView("journalId")).toString(), move.value(QLatin1StringView("from")).toString(),
              move.value(QLatin1StringView("to")).toString()};
    // A missing or non-text member reads as an empty string, so an incomplete element is skipped,
    // and is gone from the defaults after the next write.
    if (!read.journalId.isEmpty() && !read.from.isEmpty() && !read.to.isEmpty()) moves.append(read);
  }
  return moves;
}

ostrel::Result<void, QString> JournalMoves::record(const Move& move) {
  QList<Move> moves = recorded();
  // A journal has at most one recorded move: a new one replaces the old and goes to the end of the
  // list.
  moves.removeIf([&](const Move& m) { return m.journalId == move.journalId; });
  moves.append(move);
  {
    const std::lock_guard guard(lock_);
    moving_.insert(move.journalId);
  }
  write(moves);
  // A move not on disk could be cut short and never finished: it does not begin.
  if (!defaults_.sync()) {
    // Takes back both the mark in the set and the entry just written.
    forget(move.journalId);
    return ostrel::err(QCoreApplication::translate("JournalMoves",
                                                   "the move of its day files could not be recorded in the settings "
                                                   "file"));
  }
  return {};
}

void JournalMoves::forget(const QString& journalId) {
  // Clears the mark first, even for a journal with no recorded move, where the defaults are left
  // untouched.
  settled(journalId);
  QList<Move> moves = recorded();
  if (moves.removeIf([&](const Move& m) { return m.journalId == journalId; }) == 0) return;
  write(moves);
  defaults_.sync();
}

bool JournalMoves::moving(const QString& journalId) const {
  const std::lock_guard guard(lock_);
  return moving_.contains(journalId);
}

void JournalMoves::settled(const QString& journalId) {
  const std::lock_guard guard(lock_);
  // The stored record stays: if the run ends before forget, the next construction counts the
  // journal as moving again.
  moving_.remove(journalId);
}

void JournalMoves::write(const QList<Move>& moves) {
  // An empty list removes the key instead of storing "[]"; recorded() then finds no moves.
  if (moves.isEmpty()) return defaults_.remove(key_);
  QJsonArray list;
  for (const Move& move : moves) {
    list.append(QJsonObject{{QStringLiteral("journalId"), move.journalId},
                            {QStringLiteral("from"), move.from},
                            {QStringLiteral("to"), move.to}});
  }
  defaults_.setValue(key_, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

}  // namespace nuvra
