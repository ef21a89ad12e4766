#include "OstrelShell/Search/workspace_search.h"

#include <QDateTime>

#include "OstrelBinding/binding_error.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace ostrel::shell {

namespace {

// Runs one facade call; any failure of it is an empty answer.
template <class T, class Call>
T orEmpty(Call&& call) {
  try {
    return call();
  } catch (const binding::records::SearchError&) {
  } catch (const binding::BindingInternalError&) {
  }
  return {};
}

}  // namespace

int32_t tzOffsetMinutes(const QTimeZone& zone, qint64 ms) {
  return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())) / 60;
}

WorkspaceSearch::WorkspaceSearch(std::shared_ptr<const binding::records::SearchFacadeProtocol> facade,
                                 OffsetNow offsetNow, QObject* parent)
    : QObject(parent), facade_(std::move(facade)), offsetNow_(std::move(offsetNow)) {
  if (!offsetNow_) {
    offsetNow_ = [] { return tzOffsetMinutes(QTimeZone::systemTimeZone(), QDateTime::currentMSecsSinceEpoch()); };
  }
}

std::unique_ptr<WorkspaceSearch> WorkspaceSearch::open(const QString& workspaceId, const QString& dataLocation) {
  std::shared_ptr<binding::records::SearchFacade> facade;
  if (const auto url = workspace::WorkspaceStore::defaultWorkspaceURL(workspaceId, dataLocation)) {
    facade = orEmpty<std::shared_ptr<binding::records::SearchFacade>>(
        [&] { return binding::records::SearchFacade::open(url->toStdString()); });
  }
  return std::make_unique<WorkspaceSearch>(std::move(facade));
}

std::vector<SearchHit> WorkspaceSearch::all(const QString& query, uint32_t limit) const {
  if (!facade_) return {};
  return orEmpty<std::vector<SearchHit>>([&] { return facade_->searchAll(query.toStdString(), offsetNow_(), limit); });
}

std::vector<SearchHit> WorkspaceSearch::items(const QString& query, uint32_t limit) const {
  if (!facade_) return {};
  return orEmpty<std::vector<SearchHit>>(
      [&] { return facade_->searchItems(query.toStdString(), offsetNow_(), limit, 0); });
}

std::vector<SearchHit> WorkspaceSearch::documents(const QString& query, const QString& kind, uint32_t limit) const {
  if (!facade_) return {};
  return orEmpty<std::vector<SearchHit>>(
      [&] { return facade_->searchDocuments(query.toStdString(), kind.toStdString(), offsetNow_(), limit, 0); });
}

std::vector<std::string> WorkspaceSearch::suggestTags(const QString& prefix, const QString& scope,
                                                      uint32_t limit) const {
  if (!facade_) return {};
  return orEmpty<std::vector<std::string>>(
      [&] { return facade_->suggestTags(prefix.toStdString(), scope.toStdString(), limit); });
}

}  // namespace ostrel::shell

#include "moc_workspace_search.cpp"
