// What the store asks of the workspace's search object: whether a search facade backs it, and the
// documents of one kind that match a query.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "result/result.h"

namespace nuvra {

struct SearchHit {
  QString id;
  std::optional<QString> title;
  QString snippet;
  qint64 createdAtMs = 0;
  qint64 updatedAtMs = 0;
  double score = 0;
  QString kind;  // "log" for a journal entry

  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// Hits, or why the search failed, in words.
using EntryHits = ostrel::Result<QList<SearchHit>, QString>;

class EntrySearch {
 public:
  virtual ~EntrySearch() = default;
  virtual bool isBacked() const = 0;
  // At most `limit` hits of documents of `kind`, or why the search failed.
  virtual EntryHits documents(const QString& query, const QString& kind, quint32 limit) const = 0;
};

}  // namespace nuvra
