// The workspace search's hits as the journal's views list them.
#pragma once

#include <QList>

#include <vector>

#include "Nuvra/Store/entry_search.h"
#include "OstrelShell/Search/workspace_search.h"

namespace nuvra {

// Copies the hits one by one, in the order given, turning their UTF-8 strings into QStrings. A hit
// without a title keeps none, so an absent title stays distinct from an empty one; no hits give an
// empty list.
inline QList<SearchHit> entryHits(const std::vector<ostrel::shell::SearchHit>& hits) {
  QList<SearchHit> converted;
  converted.reserve(static_cast<qsizetype>(hits.size()));
  for (const auto& hit : hits) {
    std::optional<QString> title;
    if (hit.title) title = QString::fromStdString(*hit.title);
    converted.append(SearchHit{QString::fromStdString(hit.id), title, QString::fromStdString(hit.snippet),
                               hit.createdAtMs, hit.updatedAtMs, hit.score, QString::fromStdString(hit.kind)});
  }
  return converted;
}

}  // namespace nuvra
