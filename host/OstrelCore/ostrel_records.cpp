#include "OstrelCore/ostrel_records.h"

#include <utility>

OSTREL_DEFINE_BINDING(records, OSTREL_RECORDS_INTERFACE, markdown)

namespace ostrel::binding::records {

namespace {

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
SearchError SearchError::invalidConfig(std::string text) { return searchError(Kind::InvalidConfig, std::move(text)); }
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
std::string JournalsFacade::reservedMounts() const { return callMethod<method::journalsfacade_reserved_mounts>(*this); }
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
                                    std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const {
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
std::string DocumentsFacade::rename(std::string_view id, std::string_view title, int64_t nowMs, int64_t lamport) const {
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
std::string DocumentsFacade::update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const {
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

std::shared_ptr<SearchFacade> SearchFacade::open(std::string_view path) { return call<ctor::searchfacade_open>(path); }
std::vector<SearchHit> SearchFacade::searchAll(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit) const {
  return callMethod<method::searchfacade_search_all>(*this, query, tzOffsetMinutes, limit);
}
std::vector<SearchHit> SearchFacade::searchDocuments(std::string_view query, std::string_view kind,
                                                     int32_t tzOffsetMinutes, uint32_t limit, uint32_t offset) const {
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

// ---- Values of the record functions -------------------------------------------------------

TreeNodeOut::TreeNodeOut(std::string id, std::string title, std::vector<TreeNodeOut> children)
    : id(std::move(id)), title(std::move(title)), children(std::move(children)) {}

TreeNodeOut::~TreeNodeOut() {
  std::vector<TreeNodeOut> pending = std::move(children);
  while (!pending.empty()) {
    TreeNodeOut last = std::move(pending.back());
    pending.pop_back();
    for (TreeNodeOut& child : last.children) pending.push_back(std::move(child));
    last.children.clear();
  }
}

ItemError ItemError::invalidJson(std::string message) {
  ItemError e;
  e.message = std::move(message);
  return e;
}
ItemError ItemError::illegalTransition(std::string from, std::string to) {
  ItemError e;
  e.kind = Kind::IllegalTransition;
  e.from = std::move(from);
  e.to = std::move(to);
  return e;
}
ItemError ItemError::waitingReasonRequired() {
  ItemError e;
  e.kind = Kind::WaitingReasonRequired;
  return e;
}

std::string ItemError::errorDescription() const {
  const std::string prefix = "OstrelCore.ItemError.";
  switch (kind) {
    case Kind::InvalidJson: return prefix + "InvalidJson(message: " + quoted(message) + ")";
    case Kind::IllegalTransition:
      return prefix + "IllegalTransition(from: " + quoted(from) + ", to: " + quoted(to) + ")";
    case Kind::WaitingReasonRequired: break;
  }
  return prefix + "WaitingReasonRequired";
}

const char* ItemError::what() const noexcept { return whatOf(*this, what_); }

bool ItemError::operator==(const ItemError& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::InvalidJson) return message == other.message;
  return kind == Kind::WaitingReasonRequired || (from == other.from && to == other.to);
}

std::size_t hashValue(const ItemError& e) { return wireHash<abi::records::ItemError>(e); }

namespace fn = abi::records::fn;

bool canTransition(std::string_view from, std::string_view to) { return call<fn::can_transition>(from, to); }
std::string transitionItem(std::string_view itemJson, std::string_view to, int64_t nowMs,
                           const std::optional<std::string>& waitingReason) {
  return call<fn::transition_item>(itemJson, to, nowMs, waitingReason);
}
bool isActionable(std::string_view itemJson, int64_t nowMs) { return call<fn::is_actionable>(itemJson, nowMs); }
bool isDecidedToday(std::string_view itemJson, int64_t nowMs) { return call<fn::is_decided_today>(itemJson, nowMs); }
bool isLive(std::string_view itemJson) { return call<fn::is_live>(itemJson); }
bool isNext(std::string_view itemJson) { return call<fn::is_next>(itemJson); }
bool isOnToday(std::string_view itemJson, int64_t nowMs) { return call<fn::is_on_today>(itemJson, nowMs); }
bool isOverdue(std::string_view itemJson, int64_t nowMs) { return call<fn::is_overdue>(itemJson, nowMs); }
bool isScheduled(std::string_view itemJson, int64_t nowMs) { return call<fn::is_scheduled>(itemJson, nowMs); }
DueLabelKind dueLabelKind(int64_t ms, int64_t nowMs) { return call<fn::due_label_kind>(ms, nowMs); }
bool isFrozen(int64_t createdAtMs, int64_t nowMs, int64_t windowMs) {
  return call<fn::is_frozen>(createdAtMs, nowMs, windowMs);
}
int64_t clampWindowMs(int64_t requested) { return call<fn::clamp_window_ms>(requested); }
int64_t startOfUtcDay(int64_t ms) { return call<fn::start_of_utc_day>(ms); }
int64_t utcDayDiff(int64_t ms, int64_t nowMs) { return call<fn::utc_day_diff>(ms, nowMs); }
std::vector<TreeNodeOut> assembleTree(const std::vector<TreeInput>& nodes) { return call<fn::assemble_tree>(nodes); }
std::vector<std::string> treePath(const std::vector<TreeInput>& nodes, std::string_view id) {
  return call<fn::tree_path>(nodes, id);
}
int64_t nextPosition(const std::vector<TreeInput>& nodes, const std::optional<std::string>& parent) {
  return call<fn::next_position>(nodes, parent);
}
bool wouldCycle(const std::vector<TreeInput>& nodes, std::string_view moveId,
                const std::optional<std::string>& newParent) {
  return call<fn::would_cycle>(nodes, moveId, newParent);
}
std::vector<ItemOrderWrite> planItemReorder(const std::vector<OrderableItem>& rows, std::string_view movedId,
                                            uint32_t gap) {
  return call<fn::plan_item_reorder>(rows, movedId, gap);
}
CaptureResult parseCapture(std::string_view raw, int64_t nowMs) { return call<fn::parse_capture>(raw, nowMs); }
std::string parseTasksMd(std::string_view text) { return call<fn::parse_tasks_md>(text); }
std::string serializeTasksMd(std::string_view docJson) { return call<fn::serialize_tasks_md>(docJson); }
std::vector<uint8_t> bucketize(const std::vector<uint32_t>& counts) { return call<fn::bucketize>(counts); }
std::string reservedMountsJson(std::string_view journalsJson) { return call<fn::reserved_mounts_json>(journalsJson); }
std::optional<std::string> reservedNodeOwnerJson(std::string_view id, std::string_view journalsJson) {
  return call<fn::reserved_node_owner_json>(id, journalsJson);
}

void ensureRecordsInitialized() { ensureInitialized(bindingOf<abi::records::Library>()); }

}  // namespace ostrel::binding::records

namespace ostrel::binding {

records::TreeNodeOut Wire<abi::records::TreeNodeOut>::read(Reader& r) {
  struct Open {
    records::TreeNodeOut* node;
    std::size_t childrenLeft;
  };
  std::vector<Open> open;
  auto start = [&](records::TreeNodeOut& node) {
    node.id = r.get<abi::String>();
    node.title = r.get<abi::String>();
    const std::size_t n = r.readLength();
    node.children.reserve(n < r.remaining() ? n : r.remaining());
    open.push_back({&node, n});
  };
  records::TreeNodeOut root;
  start(root);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.childrenLeft == 0) {
      open.pop_back();
      continue;
    }
    --top.childrenLeft;
    // Only the top node's children grow, so the nodes deeper in `open` never move.
    start(top.node->children.emplace_back());
  }
  return root;
}

void Wire<abi::records::TreeNodeOut>::write(Writer& w, const records::TreeNodeOut& root) {
  std::vector<const records::TreeNodeOut*> pending{&root};
  while (!pending.empty()) {
    const records::TreeNodeOut* node = pending.back();
    pending.pop_back();
    w.put<abi::String>(node->id);
    w.put<abi::String>(node->title);
    w.writeLength(node->children.size());
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
  }
}

}  // namespace ostrel::binding
