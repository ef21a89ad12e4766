// The host's handle on full-text search over one workspace database. Every search is a call that
// cannot fail: without a search facade, or when the facade reports an error, the answer is an
// empty list, and nothing is logged or shown. Each search passes the core the time-zone offset of
// that moment, so date operators read local days. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OstrelBinding/ostrel_records.h"

namespace ostrel::shell {

using SearchHit = binding::records::SearchHit;

// The offset of `zone` from UTC at the instant `ms`, in minutes east, truncated toward zero.
int32_t tzOffsetMinutes(const QTimeZone& zone, qint64 ms);

class WorkspaceSearch : public QObject {
  Q_OBJECT

 public:
  // The offset to hand the core, taken anew for every search.
  using OffsetNow = std::function<int32_t()>;

  // Unbacked when `facade` is null. The default offset is the system zone's at the current instant.
  explicit WorkspaceSearch(std::shared_ptr<const binding::records::SearchFacadeProtocol> facade,
                           OffsetNow offsetNow = {}, QObject* parent = nullptr);

  // Over the database file of the workspace in dataLocation's "Brackwheel" folder; unbacked when
  // that file cannot be located or opened.
  static std::unique_ptr<WorkspaceSearch> open(const QString& workspaceId, const QString& dataLocation);

  bool isBacked() const { return facade_ != nullptr; }

  std::vector<SearchHit> all(const QString& query, uint32_t limit) const;
  std::vector<SearchHit> items(const QString& query, uint32_t limit) const;
  // `kind` is "log" or "page"; the first page only.
  std::vector<SearchHit> documents(const QString& query, const QString& kind, uint32_t limit) const;
  // `scope` is "log", "page", "item" or "all".
  std::vector<std::string> suggestTags(const QString& prefix, const QString& scope, uint32_t limit) const;

 private:
  std::shared_ptr<const binding::records::SearchFacadeProtocol> facade_;
  OffsetNow offsetNow_;
};

}  // namespace ostrel::shell
