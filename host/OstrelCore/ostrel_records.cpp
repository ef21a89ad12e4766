#include "OstrelCore/ostrel_records.h"

#include <cstdio>
#include <utility>

OSTREL_DEFINE_BINDING(records, OSTREL_RECORDS_INTERFACE, markdown)

namespace ostrel::binding::records {

namespace {

// A text as a quoted literal, escaped so the rendering reads back unambiguously.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// what() of an error: its description, made once.
template <class E>
const char* whatOf(const E& e, std::string& cache) noexcept {
  try {
    if (cache.empty()) cache = e.errorDescription();
  } catch (...) {
    return "OstrelCore error";
  }
  return cache.c_str();
}

RecordsError withText(RecordsError::Kind kind, std::string text) {
  RecordsError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

SearchError searchError(SearchError::Kind kind, std::string text) {
  SearchError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

}  // namespace

// ---- Errors -------------------------------------------------------------------------------

RecordsError RecordsError::bodyEmpty() { return RecordsError(); }
RecordsError RecordsError::tooLarge(uint32_t size, uint32_t limit) {
  RecordsError e;
  e.kind = Kind::TooLarge;
  e.size = size;
  e.limit = limit;
  return e;
}
RecordsError RecordsError::notFound(std::string id) { return withText(Kind::NotFound, std::move(id)); }
RecordsError RecordsError::invalidIdentifier(std::string name) {
  return withText(Kind::InvalidIdentifier, std::move(name));
}
RecordsError RecordsError::store(std::string message) { return withText(Kind::Store, std::move(message)); }
RecordsError RecordsError::invalidJson(std::string message) { return withText(Kind::InvalidJson, std::move(message)); }

std::string RecordsError::errorDescription() const {
  const std::string prefix = "OstrelCore.RecordsError.";
  switch (kind) {
    case Kind::BodyEmpty: return prefix + "BodyEmpty";
    case Kind::TooLarge:
      return prefix + "TooLarge(size: " + std::to_string(size) + ", limit: " + std::to_string(limit) + ")";
    case Kind::NotFound: return prefix + "NotFound(id: " + quoted(text) + ")";
    case Kind::InvalidIdentifier: return prefix + "InvalidIdentifier(name: " + quoted(text) + ")";
    case Kind::Store: return prefix + "Store(message: " + quoted(text) + ")";
    case Kind::InvalidJson: break;
  }
  return prefix + "InvalidJson(message: " + quoted(text) + ")";
}

const char* RecordsError::what() const noexcept { return whatOf(*this, what_); }

bool RecordsError::operator==(const RecordsError& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::TooLarge) return size == other.size && limit == other.limit;
  return kind == Kind::BodyEmpty || text == other.text;
}

template <class Tag>
std::string RepoError<Tag>::errorDescription() const {
  const char* name = kind == Kind::InvalidJson ? "InvalidJson" : "Store";
  return std::string("OstrelCore.") + Tag::name + "." + name + "(message: " + quoted(message) + ")";
}

template <class Tag>
const char* RepoError<Tag>::what() const noexcept {
  return whatOf(*this, what_);
}

template class RepoError<DocumentsRepoErrorTag>;
template class RepoError<ItemsRepoErrorTag>;

SearchError SearchError::invalidScope(std::string text) { return searchError(Kind::InvalidScope, std::move(text)); }
SearchError SearchError::rowDecode(std::string text) { return searchError(Kind::RowDecode, std::move(text)); }
SearchError SearchError::invalidConfig(std::string text) {
  return searchError(Kind::InvalidConfig, std::move(text));
}
SearchError SearchError::backend(std::string text) { return searchError(Kind::Backend, std::move(text)); }

std::string SearchError::errorDescription() const {
  static constexpr const char* kNames[] = {"InvalidScope", "RowDecode", "InvalidConfig", "Backend"};
  return std::string("OstrelCore.SearchError.") + kNames[static_cast<int>(kind)] + "(" + quoted(text) + ")";
}

const char* SearchError::what() const noexcept { return whatOf(*this, what_); }

std::size_t hashValue(const RecordsError& e) { return wireHash<abi::records::RecordsError>(e); }
std::size_t hashValue(const DocumentsRepoError& e) { return wireHash<abi::records::DocumentsRepoError>(e); }
std::size_t hashValue(const ItemsRepoError& e) { return wireHash<abi::records::ItemsRepoError>(e); }
std::size_t hashValue(const SearchError& e) { return wireHash<abi::records::SearchError>(e); }

namespace method = abi::records::method;
namespace ctor = abi::records::ctor;

// ---- RecordsFacade ------------------------------------------------------------------------

std::shared_ptr<RecordsFacade> RecordsFacade::open(std::string_view path, std::string_view deviceId,
                                                   const RecordTable& table) {
  return call<ctor::recordsfacade_open>(path, deviceId, table);
}
ReconcileApplied RecordsFacade::applyReconcile(const std::vector<ReconcileItem>& plan, int64_t nowMs, int64_t lamport,
                                               const std::optional<std::string>& journalId) const {
  return callMethod<method::recordsfacade_apply_reconcile>(*this, plan, nowMs, lamport, journalId);
}
std::string RecordsFacade::create(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::recordsfacade_create>(*this, body, id, nowMs, lamport);
}
std::string RecordsFacade::createInJournal(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport,
                                           const std::optional<std::string>& journalId) const {
  return callMethod<method::recordsfacade_create_in_journal>(*this, body, id, nowMs, lamport, journalId);
}
std::optional<std::string> RecordsFacade::get(std::string_view id) const {
  return callMethod<method::recordsfacade_get>(*this, id);
}
std::string RecordsFacade::list(std::string_view queryJson) const {
  return callMethod<method::recordsfacade_list>(*this, queryJson);
}
std::vector<DbDoc> RecordsFacade::listDayDocs(int64_t startMs, int64_t endMs,
                                              const std::optional<std::string>& journalId) const {
  return callMethod<method::recordsfacade_list_day_docs>(*this, startMs, endMs, journalId);
}
void RecordsFacade::restore(std::string_view id, int64_t nowMs, int64_t lamport) const {
  callMethod<method::recordsfacade_restore>(*this, id, nowMs, lamport);
}
void RecordsFacade::softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const {
  callMethod<method::recordsfacade_soft_delete>(*this, id, nowMs, lamport);
}
std::string RecordsFacade::update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::recordsfacade_update>(*this, id, body, nowMs, lamport);
}

// ---- ConflictFacade -----------------------------------------------------------------------

std::shared_ptr<ConflictFacade> ConflictFacade::open(std::string_view path) {
  return call<ctor::conflictfacade_open>(path);
}
std::optional<std::string> ConflictFacade::get(std::string_view documentId) const {
  return callMethod<method::conflictfacade_get>(*this, documentId);
}
std::string ConflictFacade::listOpen() const { return callMethod<method::conflictfacade_list_open>(*this); }
std::string ConflictFacade::listRevisions(std::string_view documentId) const {
  return callMethod<method::conflictfacade_list_revisions>(*this, documentId);
}
void ConflictFacade::markResolved(std::string_view documentId, int64_t resolvedAtMs) const {
  callMethod<method::conflictfacade_mark_resolved>(*this, documentId, resolvedAtMs);
}
void ConflictFacade::record(std::string_view documentId, const std::optional<std::string>& baseRev,
                            std::string_view theirsRev, std::string_view theirsBody, int64_t createdAtMs,
                            int64_t detectedAtMs) const {
  callMethod<method::conflictfacade_record>(*this, documentId, baseRev, theirsRev, theirsBody, createdAtMs,
                                            detectedAtMs);
}
std::optional<std::string> ConflictFacade::revisionBody(std::string_view rev) const {
  return callMethod<method::conflictfacade_revision_body>(*this, rev);
}

// ---- JournalsFacade -----------------------------------------------------------------------

std::shared_ptr<JournalsFacade> JournalsFacade::open(std::string_view path, std::string_view deviceId) {
  return call<ctor::journalsfacade_open>(path, deviceId);
}
uint64_t JournalsFacade::countEntries(std::string_view id) const {
  return callMethod<method::journalsfacade_count_entries>(*this, id);
}
std::string JournalsFacade::create(std::string_view name, const std::optional<std::string>& mountParentId,
                                   std::string_view id, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::journalsfacade_create>(*this, name, mountParentId, id, nowMs, lamport);
}
void JournalsFacade::ensureDefault() const { callMethod<method::journalsfacade_ensure_default>(*this); }
std::optional<std::string> JournalsFacade::get(std::string_view id) const {
  return callMethod<method::journalsfacade_get>(*this, id);
}
std::string JournalsFacade::list() const { return callMethod<method::journalsfacade_list>(*this); }
std::string JournalsFacade::rename(std::string_view id, std::string_view name, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::journalsfacade_rename>(*this, id, name, nowMs, lamport);
}
std::string JournalsFacade::reservedMounts() const {
  return callMethod<method::journalsfacade_reserved_mounts>(*this);
}
std::optional<std::string> JournalsFacade::reservedNodeOwner(std::string_view id) const {
  return callMethod<method::journalsfacade_reserved_node_owner>(*this, id);
}
uint64_t JournalsFacade::softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::journalsfacade_soft_delete>(*this, id, nowMs, lamport);
}

// ---- DocumentsFacade ----------------------------------------------------------------------

std::shared_ptr<DocumentsFacade> DocumentsFacade::open(std::string_view path, std::string_view deviceId) {
  return call<ctor::documentsfacade_open>(path, deviceId);
}
std::string DocumentsFacade::children(const std::optional<std::string>& parentId) const {
  return callMethod<method::documentsfacade_children>(*this, parentId);
}
std::string DocumentsFacade::create(const std::optional<std::string>& parentId, std::string_view kind,
                                    std::string_view body, std::string_view id, int64_t nowMs,
                                    int64_t lamport) const {
  return callMethod<method::documentsfacade_create>(*this, parentId, kind, body, id, nowMs, lamport);
}
std::string DocumentsFacade::createPage(const std::optional<std::string>& parentId, std::string_view body,
                                        std::string_view id, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::documentsfacade_create_page>(*this, parentId, body, id, nowMs, lamport);
}
std::optional<std::string> DocumentsFacade::get(std::string_view id) const {
  return callMethod<method::documentsfacade_get>(*this, id);
}
std::string DocumentsFacade::list(std::string_view queryJson) const {
  return callMethod<method::documentsfacade_list>(*this, queryJson);
}
int64_t DocumentsFacade::maxLamport() const { return callMethod<method::documentsfacade_max_lamport>(*this); }
std::string DocumentsFacade::moveNode(std::string_view id, const std::optional<std::string>& newParent,
                                      const std::optional<std::string>& position, int64_t nowMs,
                                      int64_t lamport) const {
  return callMethod<method::documentsfacade_move_node>(*this, id, newParent, position, nowMs, lamport);
}
std::string DocumentsFacade::recentEdits(int64_t limit) const {
  return callMethod<method::documentsfacade_recent_edits>(*this, limit);
}
std::string DocumentsFacade::rename(std::string_view id, std::string_view title, int64_t nowMs,
                                    int64_t lamport) const {
  return callMethod<method::documentsfacade_rename>(*this, id, title, nowMs, lamport);
}
std::string DocumentsFacade::reorder(std::string_view id, const std::optional<std::string>& after,
                                     const std::optional<std::string>& before, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::documentsfacade_reorder>(*this, id, after, before, nowMs, lamport);
}
std::string DocumentsFacade::reparent(std::string_view id, const std::optional<std::string>& newParent, int64_t nowMs,
                                      int64_t lamport) const {
  return callMethod<method::documentsfacade_reparent>(*this, id, newParent, nowMs, lamport);
}
std::string DocumentsFacade::restore(std::string_view id, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::documentsfacade_restore>(*this, id, nowMs, lamport);
}
void DocumentsFacade::softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const {
  callMethod<method::documentsfacade_soft_delete>(*this, id, nowMs, lamport);
}
std::string DocumentsFacade::tree(const std::optional<std::string>& parentId) const {
  return callMethod<method::documentsfacade_tree>(*this, parentId);
}
std::string DocumentsFacade::update(std::string_view id, std::string_view body, int64_t nowMs,
                                    int64_t lamport) const {
  return callMethod<method::documentsfacade_update>(*this, id, body, nowMs, lamport);
}

// ---- ItemsFacade --------------------------------------------------------------------------

std::shared_ptr<ItemsFacade> ItemsFacade::open(std::string_view path) { return call<ctor::itemsfacade_open>(path); }
uint64_t ItemsFacade::count(std::string_view queryJson) const {
  return callMethod<method::itemsfacade_count>(*this, queryJson);
}
std::string ItemsFacade::countTags() const { return callMethod<method::itemsfacade_count_tags>(*this); }
std::optional<std::string> ItemsFacade::get(std::string_view id) const {
  return callMethod<method::itemsfacade_get>(*this, id);
}
std::string ItemsFacade::list(std::string_view queryJson) const {
  return callMethod<method::itemsfacade_list>(*this, queryJson);
}
int64_t ItemsFacade::maxLamport() const { return callMethod<method::itemsfacade_max_lamport>(*this); }
std::string ItemsFacade::restore(std::string_view itemJson, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::itemsfacade_restore>(*this, itemJson, nowMs, lamport);
}
std::string ItemsFacade::softDelete(std::string_view itemJson, int64_t nowMs, int64_t lamport) const {
  return callMethod<method::itemsfacade_soft_delete>(*this, itemJson, nowMs, lamport);
}
void ItemsFacade::upsert(std::string_view itemJson) const { callMethod<method::itemsfacade_upsert>(*this, itemJson); }

// ---- SearchFacade -------------------------------------------------------------------------

std::shared_ptr<SearchFacade> SearchFacade::open(std::string_view path) {
  return call<ctor::searchfacade_open>(path);
}
std::vector<SearchHit> SearchFacade::searchAll(std::string_view query, int32_t tzOffsetMinutes,
                                               uint32_t limit) const {
  return callMethod<method::searchfacade_search_all>(*this, query, tzOffsetMinutes, limit);
}
std::vector<SearchHit> SearchFacade::searchDocuments(std::string_view query, std::string_view kind,
                                                     int32_t tzOffsetMinutes, uint32_t limit,
                                                     uint32_t offset) const {
  return callMethod<method::searchfacade_search_documents>(*this, query, kind, tzOffsetMinutes, limit, offset);
}
std::vector<SearchHit> SearchFacade::searchItems(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit,
                                                 uint32_t offset) const {
  return callMethod<method::searchfacade_search_items>(*this, query, tzOffsetMinutes, limit, offset);
}
std::vector<std::string> SearchFacade::suggestTags(std::string_view prefix, std::string_view scope,
                                                   uint32_t limit) const {
  return callMethod<method::searchfacade_suggest_tags>(*this, prefix, scope, limit);
}

void ensureRecordsInitialized() { ensureInitialized(bindingOf<abi::records::Library>()); }

}  // namespace ostrel::binding::records
