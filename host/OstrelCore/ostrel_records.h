// Host binding of libostrel_records: the facades over a workspace database (journal entries,
// conflicts and revisions, journals, documents, task items, search) and the pure record
// functions. Records, documents, journals and items cross as JSON text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OstrelCore/call.h"
#include "OstrelCore/ostrel_markdown.h"
#include "ostrel_records_abi.h"

namespace ostrel::binding::records {

// A day's database side and a reconcile plan are the markdown binding's values.
using markdown::DbDoc;
using markdown::ReconcileItem;

// The SQL tables of one records facade; every name must be an SQL identifier.
struct RecordTable {
  std::string table;
  std::string tagsTable;
  std::string tagsFkCol;
  uint32_t maxBodyChars = 0;
  std::optional<std::string> kind;  // the rows' document kind, when the table holds several
  std::optional<std::string> ftsTable;
  std::optional<std::string> revisionsTable;
  bool operator==(const RecordTable&) const = default;
};

// What applying one reconcile plan did, counted per outcome.
struct ReconcileApplied {
  uint32_t ingested = 0;
  uint32_t created = 0;
  uint32_t deleted = 0;
  uint32_t conflicts = 0;
  uint32_t ffDisk = 0;
  uint32_t inSync = 0;
  uint32_t skipped = 0;
  uint32_t lamportsConsumed = 0;
  bool operator==(const ReconcileApplied&) const = default;
};

struct SearchHit {
  std::string id;
  std::optional<std::string> title;
  std::string snippet;
  int64_t createdAtMs = 0;
  int64_t updatedAtMs = 0;
  double score = 0;  // lower is better
  std::string kind;  // "item", "log" or "page"
  bool operator==(const SearchHit&) const = default;
};

// ---- Values of the record functions -------------------------------------------------------

// A quick-capture line taken apart; times are UTC midnights in ms.
struct CaptureResult {
  std::string body;
  std::optional<int64_t> dueAtMs;
  std::optional<int64_t> deferAtMs;
  std::optional<uint32_t> timeEstimateMinutes;
  std::optional<std::string> energy;  // "low", "medium" or "high"
  bool operator==(const CaptureResult&) const = default;
};

// One flat node of a page tree.
struct TreeInput {
  std::string id;
  std::optional<std::string> parentId;  // absent: a root
  int64_t position = 0;
  std::string title;
  bool operator==(const TreeInput&) const = default;
};

// One node of an assembled tree, with its children nested to any depth.
struct TreeNodeOut {
  std::string id;
  std::string title;
  std::vector<TreeNodeOut> children;

  TreeNodeOut() = default;
  TreeNodeOut(std::string id, std::string title, std::vector<TreeNodeOut> children = {});
  TreeNodeOut(const TreeNodeOut&) = default;
  TreeNodeOut(TreeNodeOut&&) noexcept = default;
  TreeNodeOut& operator=(const TreeNodeOut&) = default;
  TreeNodeOut& operator=(TreeNodeOut&&) noexcept = default;
  // Tears deep trees down without recursion.
  ~TreeNodeOut();
  bool operator==(const TreeNodeOut&) const = default;
};

struct OrderableItem {
  std::string id;
  std::optional<std::string> sortKey;  // absent: the row has no key yet
  bool operator==(const OrderableItem&) const = default;
};

struct ItemOrderWrite {
  std::string id;
  std::string sortKey;
  bool operator==(const ItemOrderWrite&) const = default;
};

// How a due time reads relative to now, in UTC days.
struct DueLabelKind {
  enum class Kind { today, tomorrow, yesterday, weekday, overdue, monthDay };
  Kind kind = Kind::today;
  uint32_t days = 0;  // overdue only: how many days past
  bool operator==(const DueLabelKind&) const = default;
};

// Thrown by the item functions.
class ItemError : public std::exception {
 public:
  enum class Kind { InvalidJson, IllegalTransition, WaitingReasonRequired };

  static ItemError invalidJson(std::string message);
  static ItemError illegalTransition(std::string from, std::string to);
  static ItemError waitingReasonRequired();

  Kind kind = Kind::InvalidJson;
  std::string message;  // InvalidJson
  std::string from;     // IllegalTransition: the two states' wire names
  std::string to;

  std::string errorDescription() const;
  const char* what() const noexcept override;
  bool operator==(const ItemError& other) const;

 private:
  mutable std::string what_;
};

// ---- Errors -------------------------------------------------------------------------------
// Each describes itself as its value, e.g. OstrelCore.RecordsError.TooLarge(size: 5, limit: 3).

// Thrown by the records and conflicts facades and by serializeTasksMd.
class RecordsError : public std::exception {
 public:
  enum class Kind { BodyEmpty, TooLarge, NotFound, InvalidIdentifier, Store, InvalidJson };

  static RecordsError bodyEmpty();
  static RecordsError tooLarge(uint32_t size, uint32_t limit);
  static RecordsError notFound(std::string id);
  static RecordsError invalidIdentifier(std::string name);
  static RecordsError store(std::string message);
  static RecordsError invalidJson(std::string message);

  Kind kind = Kind::BodyEmpty;
  uint32_t size = 0;   // TooLarge
  uint32_t limit = 0;  // TooLarge
  std::string text;    // NotFound: the id; InvalidIdentifier: the name; Store, InvalidJson: the message

  std::string errorDescription() const;
  const char* what() const noexcept override;
  bool operator==(const RecordsError& other) const;

 private:
  mutable std::string what_;
};

// The two cases of the documents and the items errors.
template <class Tag>
class RepoError : public std::exception {
 public:
  enum class Kind { InvalidJson, Store };

  static RepoError invalidJson(std::string message) { return RepoError(Kind::InvalidJson, std::move(message)); }
  static RepoError store(std::string message) { return RepoError(Kind::Store, std::move(message)); }
  RepoError() = default;

  Kind kind = Kind::Store;
  std::string message;

  std::string errorDescription() const;
  const char* what() const noexcept override;
  bool operator==(const RepoError& other) const { return kind == other.kind && message == other.message; }

 private:
  RepoError(Kind k, std::string m) : kind(k), message(std::move(m)) {}
  mutable std::string what_;
};

struct DocumentsRepoErrorTag {
  static constexpr const char* name = "DocumentsRepoError";
};
struct ItemsRepoErrorTag {
  static constexpr const char* name = "ItemsRepoError";
};
extern template class RepoError<DocumentsRepoErrorTag>;
extern template class RepoError<ItemsRepoErrorTag>;
// Thrown by the journals and documents facades and the reserved-node functions.
using DocumentsRepoError = RepoError<DocumentsRepoErrorTag>;
// Thrown by the items facade.
using ItemsRepoError = RepoError<ItemsRepoErrorTag>;

// Thrown by the search facade; the text is the refused scope or the failure's message.
class SearchError : public std::exception {
 public:
  enum class Kind { InvalidScope, RowDecode, InvalidConfig, Backend };

  static SearchError invalidScope(std::string text);
  static SearchError rowDecode(std::string text);
  static SearchError invalidConfig(std::string text);
  static SearchError backend(std::string text);

  Kind kind = Kind::Backend;
  std::string text;

  std::string errorDescription() const;
  const char* what() const noexcept override;
  bool operator==(const SearchError& other) const { return kind == other.kind && text == other.text; }

 private:
  mutable std::string what_;
};

std::size_t hashValue(const RecordsError& e);
std::size_t hashValue(const DocumentsRepoError& e);
std::size_t hashValue(const ItemsRepoError& e);
std::size_t hashValue(const SearchError& e);
std::size_t hashValue(const ItemError& e);

// ---- Facades ------------------------------------------------------------------------------
// Each holds one reference to its core object and its own database connection; the core runs
// every call under the facade's lock. Methods throw the facade's error or BindingInternalError.

class RecordsFacadeProtocol {
 public:
  virtual ~RecordsFacadeProtocol() = default;
  // The plan's writes all happen or none does; entries go to the journal (none: the root journal).
  virtual ReconcileApplied applyReconcile(const std::vector<ReconcileItem>& plan, int64_t nowMs, int64_t lamport,
                                          const std::optional<std::string>& journalId) const = 0;
  // Record JSON of the new entry.
  virtual std::string create(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string createInJournal(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport,
                                      const std::optional<std::string>& journalId) const = 0;
  // Soft-deleted entries included; none when no row has the id.
  virtual std::optional<std::string> get(std::string_view id) const = 0;
  // A JSON array of records, newest first, for a query object with the optional keys
  // "includeDeleted", "tag" and "journalId".
  virtual std::string list(std::string_view queryJson) const = 0;
  // Live entries created in [startMs, endMs); no journal id means every journal.
  virtual std::vector<DbDoc> listDayDocs(int64_t startMs, int64_t endMs,
                                         const std::optional<std::string>& journalId) const = 0;
  virtual void restore(std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual void softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const = 0;
};

// Journal entries of one table set.
class RecordsFacade : public CoreObject<abi::records::recordsfacade>, public RecordsFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Opens (or creates) the file; runs no migration. Throws RecordsError.
  static std::shared_ptr<RecordsFacade> open(std::string_view path, std::string_view deviceId,
                                             const RecordTable& table);

  ReconcileApplied applyReconcile(const std::vector<ReconcileItem>& plan, int64_t nowMs, int64_t lamport,
                                  const std::optional<std::string>& journalId) const override;
  std::string create(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const override;
  std::string createInJournal(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport,
                              const std::optional<std::string>& journalId) const override;
  std::optional<std::string> get(std::string_view id) const override;
  std::string list(std::string_view queryJson) const override;
  std::vector<DbDoc> listDayDocs(int64_t startMs, int64_t endMs,
                                 const std::optional<std::string>& journalId) const override;
  void restore(std::string_view id, int64_t nowMs, int64_t lamport) const override;
  void softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override;
  std::string update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const override;
};

class ConflictFacadeProtocol {
 public:
  virtual ~ConflictFacadeProtocol() = default;
  // Conflict JSON of the document's conflict, open or resolved.
  virtual std::optional<std::string> get(std::string_view documentId) const = 0;
  // JSON array of the open conflicts, latest detected first.
  virtual std::string listOpen() const = 0;
  // JSON array of the document's revisions, latest recorded first.
  virtual std::string listRevisions(std::string_view documentId) const = 0;
  virtual void markResolved(std::string_view documentId, int64_t resolvedAtMs) const = 0;
  // Stores the outside version and opens a conflict for it, both or neither.
  virtual void record(std::string_view documentId, const std::optional<std::string>& baseRev,
                      std::string_view theirsRev, std::string_view theirsBody, int64_t createdAtMs,
                      int64_t detectedAtMs) const = 0;
  virtual std::optional<std::string> revisionBody(std::string_view rev) const = 0;
};

// Conflicts and revisions of journal entries.
class ConflictFacade : public CoreObject<abi::records::conflictfacade>, public ConflictFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Opens (or creates) the file; runs no migration. Throws RecordsError.
  static std::shared_ptr<ConflictFacade> open(std::string_view path);

  std::optional<std::string> get(std::string_view documentId) const override;
  std::string listOpen() const override;
  std::string listRevisions(std::string_view documentId) const override;
  void markResolved(std::string_view documentId, int64_t resolvedAtMs) const override;
  void record(std::string_view documentId, const std::optional<std::string>& baseRev, std::string_view theirsRev,
              std::string_view theirsBody, int64_t createdAtMs, int64_t detectedAtMs) const override;
  std::optional<std::string> revisionBody(std::string_view rev) const override;
};

class JournalsFacadeProtocol {
 public:
  virtual ~JournalsFacadeProtocol() = default;
  // Live log entries of the journal; for "root-journal" those without a journal.
  virtual uint64_t countEntries(std::string_view id) const = 0;
  // Journal JSON of the new journal; the name is stored trimmed.
  virtual std::string create(std::string_view name, const std::optional<std::string>& mountParentId,
                             std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  // Creates or undeletes "root-journal".
  virtual void ensureDefault() const = 0;
  virtual std::optional<std::string> get(std::string_view id) const = 0;
  // JSON array of the live journals, oldest first.
  virtual std::string list() const = 0;
  virtual std::string rename(std::string_view id, std::string_view name, int64_t nowMs, int64_t lamport) const = 0;
  // JSON array of the tree nodes the journals contribute.
  virtual std::string reservedMounts() const = 0;
  virtual std::optional<std::string> reservedNodeOwner(std::string_view id) const = 0;
  // Moves the journal's entries to the default journal; their number.
  virtual uint64_t softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
};

// Journals; opening brings the file's journal schema up to date.
class JournalsFacade : public CoreObject<abi::records::journalsfacade>, public JournalsFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Throws DocumentsRepoError.
  static std::shared_ptr<JournalsFacade> open(std::string_view path, std::string_view deviceId);

  uint64_t countEntries(std::string_view id) const override;
  std::string create(std::string_view name, const std::optional<std::string>& mountParentId, std::string_view id,
                     int64_t nowMs, int64_t lamport) const override;
  void ensureDefault() const override;
  std::optional<std::string> get(std::string_view id) const override;
  std::string list() const override;
  std::string rename(std::string_view id, std::string_view name, int64_t nowMs, int64_t lamport) const override;
  std::string reservedMounts() const override;
  std::optional<std::string> reservedNodeOwner(std::string_view id) const override;
  uint64_t softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override;
};

class DocumentsFacadeProtocol {
 public:
  virtual ~DocumentsFacadeProtocol() = default;
  // JSON array of the live children (top-level documents when absent), by order key.
  virtual std::string children(const std::optional<std::string>& parentId) const = 0;
  // Document JSON; kind "log", "page", "draft" or "folder".
  virtual std::string create(const std::optional<std::string>& parentId, std::string_view kind,
                             std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string createPage(const std::optional<std::string>& parentId, std::string_view body,
                                 std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::optional<std::string> get(std::string_view id) const = 0;
  // For a query object with the optional keys "kind", "parent", "tag" and "includeDeleted".
  virtual std::string list(std::string_view queryJson) const = 0;
  virtual int64_t maxLamport() const = 0;
  virtual std::string moveNode(std::string_view id, const std::optional<std::string>& newParent,
                               const std::optional<std::string>& position, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string recentEdits(int64_t limit) const = 0;
  virtual std::string rename(std::string_view id, std::string_view title, int64_t nowMs, int64_t lamport) const = 0;
  // Between two order keys, either of which may be absent.
  virtual std::string reorder(std::string_view id, const std::optional<std::string>& after,
                              const std::optional<std::string>& before, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string reparent(std::string_view id, const std::optional<std::string>& newParent, int64_t nowMs,
                               int64_t lamport) const = 0;
  virtual std::string restore(std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  virtual void softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const = 0;
  // JSON array of {"id","title","children"} nodes: the forest, or the children of one node.
  virtual std::string tree(const std::optional<std::string>& parentId) const = 0;
  virtual std::string update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const = 0;
};

// The documents tree; opening brings the file's journal schema up to date.
class DocumentsFacade : public CoreObject<abi::records::documentsfacade>, public DocumentsFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Throws DocumentsRepoError.
  static std::shared_ptr<DocumentsFacade> open(std::string_view path, std::string_view deviceId);

  std::string children(const std::optional<std::string>& parentId) const override;
  std::string create(const std::optional<std::string>& parentId, std::string_view kind, std::string_view body,
                     std::string_view id, int64_t nowMs, int64_t lamport) const override;
  std::string createPage(const std::optional<std::string>& parentId, std::string_view body, std::string_view id,
                         int64_t nowMs, int64_t lamport) const override;
  std::optional<std::string> get(std::string_view id) const override;
  std::string list(std::string_view queryJson) const override;
  int64_t maxLamport() const override;
  std::string moveNode(std::string_view id, const std::optional<std::string>& newParent,
                       const std::optional<std::string>& position, int64_t nowMs, int64_t lamport) const override;
  std::string recentEdits(int64_t limit) const override;
  std::string rename(std::string_view id, std::string_view title, int64_t nowMs, int64_t lamport) const override;
  std::string reorder(std::string_view id, const std::optional<std::string>& after,
                      const std::optional<std::string>& before, int64_t nowMs, int64_t lamport) const override;
  std::string reparent(std::string_view id, const std::optional<std::string>& newParent, int64_t nowMs,
                       int64_t lamport) const override;
  std::string restore(std::string_view id, int64_t nowMs, int64_t lamport) const override;
  void softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override;
  std::string tree(const std::optional<std::string>& parentId) const override;
  std::string update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const override;
};

class ItemsFacadeProtocol {
 public:
  virtual ~ItemsFacadeProtocol() = default;
  virtual uint64_t count(std::string_view queryJson) const = 0;
  // JSON array of {"tag","count"} over live items, most used first.
  virtual std::string countTags() const = 0;
  virtual std::optional<std::string> get(std::string_view id) const = 0;
  // JSON array of items, oldest created first.
  virtual std::string list(std::string_view queryJson) const = 0;
  virtual int64_t maxLamport() const = 0;
  // Store the item as sent, moved to inbox or to trash; the stored item's JSON.
  virtual std::string restore(std::string_view itemJson, int64_t nowMs, int64_t lamport) const = 0;
  virtual std::string softDelete(std::string_view itemJson, int64_t nowMs, int64_t lamport) const = 0;
  virtual void upsert(std::string_view itemJson) const = 0;
};

// Task items; opening brings the file's task schema up to date.
class ItemsFacade : public CoreObject<abi::records::itemsfacade>, public ItemsFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Throws ItemsRepoError.
  static std::shared_ptr<ItemsFacade> open(std::string_view path);

  uint64_t count(std::string_view queryJson) const override;
  std::string countTags() const override;
  std::optional<std::string> get(std::string_view id) const override;
  std::string list(std::string_view queryJson) const override;
  int64_t maxLamport() const override;
  std::string restore(std::string_view itemJson, int64_t nowMs, int64_t lamport) const override;
  std::string softDelete(std::string_view itemJson, int64_t nowMs, int64_t lamport) const override;
  void upsert(std::string_view itemJson) const override;
};

class SearchFacadeProtocol {
 public:
  virtual ~SearchFacadeProtocol() = default;
  virtual std::vector<SearchHit> searchAll(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit) const = 0;
  // Kind "log" or "page".
  virtual std::vector<SearchHit> searchDocuments(std::string_view query, std::string_view kind,
                                                 int32_t tzOffsetMinutes, uint32_t limit, uint32_t offset) const = 0;
  virtual std::vector<SearchHit> searchItems(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit,
                                             uint32_t offset) const = 0;
  // Scope "log", "page", "item" or "all".
  virtual std::vector<std::string> suggestTags(std::string_view prefix, std::string_view scope,
                                               uint32_t limit) const = 0;
};

// Workspace search; runs no migration and never writes.
class SearchFacade : public CoreObject<abi::records::searchfacade>, public SearchFacadeProtocol {
 public:
  using CoreObject::CoreObject;
  // Throws SearchError.
  static std::shared_ptr<SearchFacade> open(std::string_view path);

  std::vector<SearchHit> searchAll(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit) const override;
  std::vector<SearchHit> searchDocuments(std::string_view query, std::string_view kind, int32_t tzOffsetMinutes,
                                         uint32_t limit, uint32_t offset) const override;
  std::vector<SearchHit> searchItems(std::string_view query, int32_t tzOffsetMinutes, uint32_t limit,
                                     uint32_t offset) const override;
  std::vector<std::string> suggestTags(std::string_view prefix, std::string_view scope,
                                       uint32_t limit) const override;
};

// ---- Record functions ---------------------------------------------------------------------
// Pure: no database, no clock. Times are ms since 1970 UTC; days are UTC days. Item arguments
// are Item JSON; those functions throw ItemError when it does not read.

// Whether an item may move between the two states (wire names); false for unknown names.
bool canTransition(std::string_view from, std::string_view to);
// The item moved to `to`, as Item JSON; waiting needs a reason that is not blank.
std::string transitionItem(std::string_view itemJson, std::string_view to, int64_t nowMs,
                           const std::optional<std::string>& waitingReason);
bool isActionable(std::string_view itemJson, int64_t nowMs);
bool isDecidedToday(std::string_view itemJson, int64_t nowMs);
bool isLive(std::string_view itemJson);
bool isNext(std::string_view itemJson);
bool isOnToday(std::string_view itemJson, int64_t nowMs);
bool isOverdue(std::string_view itemJson, int64_t nowMs);
bool isScheduled(std::string_view itemJson, int64_t nowMs);
DueLabelKind dueLabelKind(int64_t ms, int64_t nowMs);

// Strictly older than the window; a window below 1 freezes nothing.
bool isFrozen(int64_t createdAtMs, int64_t nowMs, int64_t windowMs);
// 0 stays 0; anything else is bounded to one hour ..= seven days.
int64_t clampWindowMs(int64_t requested);
int64_t startOfUtcDay(int64_t ms);
int64_t utcDayDiff(int64_t ms, int64_t nowMs);

// The roots with their descendants; siblings by position, then title bytes.
std::vector<TreeNodeOut> assembleTree(const std::vector<TreeInput>& nodes);
// Titles from the top-most ancestor found down to the node.
std::vector<std::string> treePath(const std::vector<TreeInput>& nodes, std::string_view id);
int64_t nextPosition(const std::vector<TreeInput>& nodes, const std::optional<std::string>& parent);
bool wouldCycle(const std::vector<TreeInput>& nodes, std::string_view moveId,
                const std::optional<std::string>& newParent);
// The sort keys to store when one row moves to `gap` (0: before the first row).
std::vector<ItemOrderWrite> planItemReorder(const std::vector<OrderableItem>& rows, std::string_view movedId,
                                            uint32_t gap);

CaptureResult parseCapture(std::string_view raw, int64_t nowMs);
// Task-list markdown to its document JSON {"lines":[...]}, and back; the writer throws
// RecordsError.
std::string parseTasksMd(std::string_view text);
std::string serializeTasksMd(std::string_view docJson);
// One level 0..4 per daily count.
std::vector<uint8_t> bucketize(const std::vector<uint32_t>& counts);
// Over a JSON array of journals; throw DocumentsRepoError when it does not read.
std::string reservedMountsJson(std::string_view journalsJson);
std::optional<std::string> reservedNodeOwnerJson(std::string_view id, std::string_view journalsJson);

// Runs the interface check now (the markdown library's too); stops the process on a mismatch.
void ensureRecordsInitialized();

}  // namespace ostrel::binding::records

namespace ostrel::binding {
namespace rh = ::ostrel::binding::records;
namespace ra = ::ostrel::abi::records;
using abi::Members;
using abi::RecordOf;

template <> struct Wire<ra::RecordTable>
    : RecordOf<ra::RecordTable, rh::RecordTable, &rh::RecordTable::table, &rh::RecordTable::tagsTable,
               &rh::RecordTable::tagsFkCol, &rh::RecordTable::maxBodyChars, &rh::RecordTable::kind,
               &rh::RecordTable::ftsTable, &rh::RecordTable::revisionsTable> {};
template <> struct Wire<ra::ReconcileApplied>
    : RecordOf<ra::ReconcileApplied, rh::ReconcileApplied, &rh::ReconcileApplied::ingested,
               &rh::ReconcileApplied::created, &rh::ReconcileApplied::deleted, &rh::ReconcileApplied::conflicts,
               &rh::ReconcileApplied::ffDisk, &rh::ReconcileApplied::inSync, &rh::ReconcileApplied::skipped,
               &rh::ReconcileApplied::lamportsConsumed> {};
template <> struct Wire<ra::SearchHit>
    : RecordOf<ra::SearchHit, rh::SearchHit, &rh::SearchHit::id, &rh::SearchHit::title, &rh::SearchHit::snippet,
               &rh::SearchHit::createdAtMs, &rh::SearchHit::updatedAtMs, &rh::SearchHit::score,
               &rh::SearchHit::kind> {};

template <> struct Wire<ra::RecordsError>
    : abi::TaggedOf<ra::RecordsError, rh::RecordsError, &rh::RecordsError::kind, Members<>,
                    Members<&rh::RecordsError::size, &rh::RecordsError::limit>, Members<&rh::RecordsError::text>,
                    Members<&rh::RecordsError::text>, Members<&rh::RecordsError::text>,
                    Members<&rh::RecordsError::text>> {};
template <> struct Wire<ra::DocumentsRepoError>
    : abi::TaggedOf<ra::DocumentsRepoError, rh::DocumentsRepoError, &rh::DocumentsRepoError::kind,
                    Members<&rh::DocumentsRepoError::message>, Members<&rh::DocumentsRepoError::message>> {};
template <> struct Wire<ra::ItemsRepoError>
    : abi::TaggedOf<ra::ItemsRepoError, rh::ItemsRepoError, &rh::ItemsRepoError::kind,
                    Members<&rh::ItemsRepoError::message>, Members<&rh::ItemsRepoError::message>> {};
template <> struct Wire<ra::SearchError>
    : abi::TaggedOf<ra::SearchError, rh::SearchError, &rh::SearchError::kind, Members<&rh::SearchError::text>,
                    Members<&rh::SearchError::text>, Members<&rh::SearchError::text>,
                    Members<&rh::SearchError::text>> {};

template <> struct Wire<ra::CaptureResult>
    : RecordOf<ra::CaptureResult, rh::CaptureResult, &rh::CaptureResult::body, &rh::CaptureResult::dueAtMs,
               &rh::CaptureResult::deferAtMs, &rh::CaptureResult::timeEstimateMinutes, &rh::CaptureResult::energy> {};
template <> struct Wire<ra::TreeInput>
    : RecordOf<ra::TreeInput, rh::TreeInput, &rh::TreeInput::id, &rh::TreeInput::parentId, &rh::TreeInput::position,
               &rh::TreeInput::title> {};
template <> struct Wire<ra::OrderableItem>
    : RecordOf<ra::OrderableItem, rh::OrderableItem, &rh::OrderableItem::id, &rh::OrderableItem::sortKey> {};
template <> struct Wire<ra::ItemOrderWrite>
    : RecordOf<ra::ItemOrderWrite, rh::ItemOrderWrite, &rh::ItemOrderWrite::id, &rh::ItemOrderWrite::sortKey> {};
template <> struct Wire<ra::DueLabelKind>
    : abi::TaggedOf<ra::DueLabelKind, rh::DueLabelKind, &rh::DueLabelKind::kind, Members<>, Members<>, Members<>,
                    Members<>, Members<&rh::DueLabelKind::days>, Members<>> {};
template <> struct Wire<ra::ItemError>
    : abi::TaggedOf<ra::ItemError, rh::ItemError, &rh::ItemError::kind, Members<&rh::ItemError::message>,
                    Members<&rh::ItemError::from, &rh::ItemError::to>, Members<>> {};
// Node by node with an explicit stack, so that no depth of nesting exhausts the call stack.
template <> struct Wire<ra::TreeNodeOut> {
  using type = rh::TreeNodeOut;
  static type read(Reader& r);
  static void write(Writer& w, const type& root);
};

template <> struct Wire<ra::recordsfacade> : ObjectWire<rh::RecordsFacade> {};
template <> struct Wire<ra::conflictfacade> : ObjectWire<rh::ConflictFacade> {};
template <> struct Wire<ra::journalsfacade> : ObjectWire<rh::JournalsFacade> {};
template <> struct Wire<ra::documentsfacade> : ObjectWire<rh::DocumentsFacade> {};
template <> struct Wire<ra::itemsfacade> : ObjectWire<rh::ItemsFacade> {};
template <> struct Wire<ra::searchfacade> : ObjectWire<rh::SearchFacade> {};

}  // namespace ostrel::binding

#define OSTREL_RECORDS_HASH(T)                                                                  \
  template <>                                                                                   \
  struct std::hash<ostrel::binding::records::T> {                                               \
    std::size_t operator()(const ostrel::binding::records::T& v) const { return hashValue(v); } \
  };
OSTREL_RECORDS_HASH(RecordsError)
OSTREL_RECORDS_HASH(DocumentsRepoError)
OSTREL_RECORDS_HASH(ItemsRepoError)
OSTREL_RECORDS_HASH(SearchError)
OSTREL_RECORDS_HASH(ItemError)
#undef OSTREL_RECORDS_HASH

#define OSTREL_RECORDS_WIRE_HASH(T)                                                               \
  template <>                                                                                     \
  struct std::hash<ostrel::binding::records::T> {                                                 \
    std::size_t operator()(const ostrel::binding::records::T& v) const {                          \
      return ::ostrel::binding::wireHash<::ostrel::abi::records::T>(v);                           \
    }                                                                                             \
  };
OSTREL_RECORDS_WIRE_HASH(RecordTable)
OSTREL_RECORDS_WIRE_HASH(ReconcileApplied)
OSTREL_RECORDS_WIRE_HASH(SearchHit)
OSTREL_RECORDS_WIRE_HASH(CaptureResult)
OSTREL_RECORDS_WIRE_HASH(TreeInput)
OSTREL_RECORDS_WIRE_HASH(TreeNodeOut)
OSTREL_RECORDS_WIRE_HASH(OrderableItem)
OSTREL_RECORDS_WIRE_HASH(ItemOrderWrite)
OSTREL_RECORDS_WIRE_HASH(DueLabelKind)
#undef OSTREL_RECORDS_WIRE_HASH

OSTREL_DECLARE_BINDING(records)
