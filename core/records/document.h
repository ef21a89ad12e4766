// Document: one row of the documents table (a journal entry, page, draft or folder) as a
// plain value, its JSON form, and the query that lists documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/documents_error.h"
#include "result/result.h"
#include "store/value.h"

namespace ostrel::records {

enum class DocumentKind { log, page, draft, folder };

// "log", "page", "draft", "folder".
std::string_view as_wire(DocumentKind kind);
// Exact, case-sensitive; anything else is no kind.
std::optional<DocumentKind> document_kind_from_wire(std::string_view name);

struct Document {
  std::string id;
  DocumentKind kind = DocumentKind::log;
  std::optional<std::string> parent_id;  // absent: top level
  std::optional<std::string> position;   // order key among siblings
  std::optional<std::string> title;
  std::string body;
  std::optional<std::string> rev;   // absent for folders
  std::optional<std::string> base;  // the revision the current body replaced
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> deleted_at;  // set while soft-deleted
  std::string device_id;
  int64_t lamport = 0;

  bool operator==(const Document&) const = default;
};

struct DocumentQuery {
  std::optional<DocumentKind> kind;                  // absent: any kind
  std::optional<std::optional<std::string>> parent;  // absent: any parent; empty inside: top level only
  std::optional<std::string> tag;                    // matched as given; stored tags are lower-case
  bool include_deleted = false;

  bool operator==(const DocumentQuery&) const = default;
};

// The two roots no operation may change: "root-journal" and "root-drafts".
bool is_reserved_root(std::string_view id);

// The columns every read selects, in the order row_to_document takes them.
inline constexpr const char* kDocumentColumns =
    "id, kind, parent_id, position, title, body, rev, base, created_at, updated_at, deleted_at, device_id, lamport";

// The first column of the wrong kind, or a kind text that names no kind, is a Column error.
DocResult<Document> row_to_document(const store::Row& row);

// Compact JSON with the thirteen keys in field order; absent values are written as null.
std::string document_json(const Document& doc);
std::string documents_json(const std::vector<Document>& docs);

// Reads a query object: optional keys "kind", "parent", "tag", "includeDeleted" (absent and
// null alike, except that a null "parent" means top level only); other keys are skipped. A
// repeated key, a wrong type or an unknown kind gives the reader's message.
Result<DocumentQuery, std::string> parse_document_query(std::string_view json);

}  // namespace ostrel::records
