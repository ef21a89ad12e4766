// The host's handle on full-text search over one workspace database. A search the facade refuses,
// or one over a database that could not be opened, answers with why, for the view to show; without
// any database it answers nothing. Each search passes the core the time-zone offset of that moment,
// so date operators read local days. Main thread only.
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
#include "result/result.h"

namespace ostrel::shell {

using SearchHit = binding::records::SearchHit;
// The answer of a search, or why it failed, in words.
template <class T>
using SearchAnswer = ostrel::Result<T, QString>;

// The offset of `zone` from UTC at the instant `ms`, in minutes east, truncated toward zero.
int32_t tzOffsetMinutes(const QTimeZone& zone, qint64 ms);

class WorkspaceSearch : public QObject {
  Q_OBJECT

 public:
  // The offset to hand the core, taken anew for every search.
  using OffsetNow = std::function<int32_t()>;

  // Unbacked when `facade` is null: each search then answers nothing, or fails with `unbackedWhy`
  // when it is given. The default offset is the system zone's at the current instant.
  explicit WorkspaceSearch(std::shared_ptr<const binding::records::SearchFacadeProtocol> facade,
                           OffsetNow offsetNow = {}, QObject* parent = nullptr, QString unbackedWhy = {});

  // Over the database file of the workspace in dataLocation's "Brackwheel" folder; unbacked when
  // that file cannot be located or opened, and then each search says why.
  static std::unique_ptr<WorkspaceSearch> open(const QString& workspaceId, const QString& dataLocation);

  bool isBacked() const { return facade_ != nullptr; }

  SearchAnswer<std::vector<SearchHit>> all(const QString& query, uint32_t limit) const;
  SearchAnswer<std::vector<SearchHit>> items(const QString& query, uint32_t limit) const;
  // `kind` is "log" or "page"; the first page only.
  SearchAnswer<std::vector<SearchHit>> documents(const QString& query, const QString& kind, uint32_t limit) const;
  // `scope` is "log", "page", "item" or "all".
  SearchAnswer<std::vector<std::string>> suggestTags(const QString& prefix, const QString& scope,
                                                     uint32_t limit) const;

 private:
  template <class T, class Call>
  SearchAnswer<T> ask(Call&& call) const;

  std::shared_ptr<const binding::records::SearchFacadeProtocol> facade_;
  OffsetNow offsetNow_;
  QString unbackedWhy_;
};

}  // namespace ostrel::shell
