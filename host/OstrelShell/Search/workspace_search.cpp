/*
 * Turns search calls into answers that hold either a result or a reason. Each public search wraps
 * its facade call in a lambda and gives it to ask(), which runs it through answerOf() when there
 * is a facade and otherwise settles the answer itself. answerOf() is where the binding's
 * exceptions become text, and open() uses it as well, so a database that fails to open yields an
 * object whose searches repeat that reason.
 */
#include "OstrelShell/Search/workspace_search.h"

#include <QDateTime>

#include "OstrelBinding/binding_error.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace ostrel::shell {

namespace {

// Why a facade call failed, in the words of its typed error.
template <class T, class Call>
SearchAnswer<T> answerOf(Call&& call) {
  // A normal return converts to a successful answer. Only the two binding exceptions are caught;
  // others pass on to the caller.
  try {
    return call();
  } catch (const binding::records::SearchError& error) {
    return ostrel::err(QString::fromStdString(error.text));
  } catch (const binding::BindingInternalError& error) {
    return ostrel::err(QString::fromUtf8(error.what()));
  }
}

}  // namespace

int32_t tzOffsetMinutes(const QTimeZone& zone, qint64 ms) {
  // offsetFromUtc gives seconds for that instant, daylight saving included: -12600 / 60 = -210.
  // Integer division drops leftover seconds, so -12630 gives -210 too.
  return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())) / 60;
}

WorkspaceSearch::WorkspaceSearch(std::shared_ptr<const binding::records::SearchFacadeProtocol> facade,
                                 OffsetNow offsetNow, QObject* parent, QString unbackedWhy)
    : QObject(parent), facade_(std::move(facade)), offsetNow_(std::move(offsetNow)), unbackedWhy_(std::move(unbackedWhy)) {
  // Calling an empty std::function throws, so one is put in here. The zone and the clock are read
  // inside the lambda, at each search and not once at construction.
  if (!offsetNow_) {
    offsetNow_ = [] { return tzOffsetMinutes(QTimeZone::systemTimeZone(), QDateTime::currentMSecsSinceEpoch()); };
  }
}

std::unique_ptr<WorkspaceSearch> WorkspaceSearch::open(const QString& workspaceId, const QString& dataLocation) {
  const auto url = workspace::WorkspaceStore::defaultWorkspaceURL(workspaceId, dataLocation);
  if (!url) return std::make_unique<WorkspaceSearch>(nullptr, OffsetNow{}, nullptr, url.error().message);
  SearchAnswer<std::shared_ptr<binding::records::SearchFacade>> opened =
      answerOf<std::shared_ptr<binding::records::SearchFacade>>(
          [&] { return binding::records::SearchFacade::open(url->toStdString()); });
  if (!opened) return std::make_unique<WorkspaceSearch>(nullptr, OffsetNow{}, nullptr, opened.error());
  return std::make_unique<WorkspaceSearch>(std::move(*opened));
}

// The reason counts only without a facade. With neither, T{} is a success holding an empty list.
template <class T, class Call>
SearchAnswer<T> WorkspaceSearch::ask(Call&& call) const {
  if (facade_) return answerOf<T>(std::forward<Call>(call));
  if (!unbackedWhy_.isEmpty()) return ostrel::err(unbackedWhy_);
  return T{};
}

SearchAnswer<std::vector<SearchHit>> WorkspaceSearch::all(const QString& query, uint32_t limit) const {
  // The facade is used and the offset taken inside the lambda, which ask() runs only when
  // `facade_` is set; an unbacked search touches neither.
  return ask<std::vector<SearchHit>>([&] { return facade_->searchAll(query.toStdString(), offsetNow_(), limit); });
}

SearchAnswer<std::vector<SearchHit>> WorkspaceSearch::items(const QString& query, uint32_t limit) const {
  // The last argument is the paging offset, so results start at the first hit.
  return ask<std::vector<SearchHit>>(
      [&] { return facade_->searchItems(query.toStdString(), offsetNow_(), limit, 0); });
}

SearchAnswer<std::vector<SearchHit>> WorkspaceSearch::documents(const QString& query, const QString& kind,
                                                                uint32_t limit) const {
  return ask<std::vector<SearchHit>>(
      [&] { return facade_->searchDocuments(query.toStdString(), kind.toStdString(), offsetNow_(), limit, 0); });
}

SearchAnswer<std::vector<std::string>> WorkspaceSearch::suggestTags(const QString& prefix, const QString& scope,
                                                                    uint32_t limit) const {
  return ask<std::vector<std::string>>(
      [&] { return facade_->suggestTags(prefix.toStdString(), scope.toStdString(), limit); });
}

}  // namespace ostrel::shell

#include "moc_workspace_search.cpp"
