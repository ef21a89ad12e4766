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

}  // namespace ostrel::binding::records

#include "OstrelCore/ostrel_records_calls.h"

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
