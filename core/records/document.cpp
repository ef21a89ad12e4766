/*
 * Converts a table row to a Document value and a Document to compact JSON, and turns query JSON
 * into the DocumentQuery that the repository's list runs. One array of kind names serves rows,
 * queries and output, so a kind is spelled the same way in all three. Reading a row or a query
 * stops at the first bad field and returns its error, so a caller does not receive a partly filled
 * value.
 */
#include "records/document.h"

#include "records/journals.h"
#include "records/json_strict.h"
#include "store/render.h"

namespace ostrel::records {
namespace {

// Indexed by the DocumentKind value: as_wire looks a name up by it and document_kind_from_wire
// casts the index back. The order must match the enum, where folder is the fourth value and so
// index 3; reordering one without the other would misread the kinds already stored.
constexpr std::string_view kWireNames[] = {"log", "page", "draft", "folder"};

OrderedJson to_ordered(const Document& d) {
  OrderedJson j;
  j["id"] = d.id;
  j["kind"] = as_wire(d.kind);
  j["parentId"] = or_null(d.parent_id);
  j["position"] = or_null(d.position);
  j["title"] = or_null(d.title);
  j["body"] = d.body;
  j["rev"] = or_null(d.rev);
  j["base"] = or_null(d.base);
  j["createdAt"] = d.created_at;
  j["updatedAt"] = d.updated_at;
  j["deletedAt"] = or_null(d.deleted_at);
  j["deviceId"] = d.device_id;
  j["lamport"] = d.lamport;
  return j;
}

}  // namespace

std::string_view as_wire(DocumentKind kind) { return kWireNames[static_cast<int>(kind)]; }

std::optional<DocumentKind> document_kind_from_wire(std::string_view name) {
  for (size_t i = 0; i < std::size(kWireNames); ++i)
    if (kWireNames[i] == name) return static_cast<DocumentKind>(i);
  return std::nullopt;
}

bool is_reserved_root(std::string_view id) { return id == kDefaultJournalId || id == kDraftsRootId; }

// Kind is checked before id, so a row with both bad reports the kind. An optional column of
// another type reads as absent and raises no error.
DocResult<Document> row_to_document(const store::Row& row) {
  Document d;
  auto kind_text = text_column(row, "kind");
  if (!kind_text) return err(std::move(kind_text).error());
  const auto kind = document_kind_from_wire(*kind_text);
  if (!kind) return err(DocumentsError::column("unknown document kind " + store::quoted_form(*kind_text)));
  d.kind = *kind;
  auto id = text_column(row, "id");
  if (!id) return err(std::move(id).error());
  d.id = std::move(*id);
  d.parent_id = opt_text_column(row, "parent_id");
  d.position = opt_text_column(row, "position");
  d.title = opt_text_column(row, "title");
  auto body = text_column(row, "body");
  if (!body) return err(std::move(body).error());
  d.body = std::move(*body);
  d.rev = opt_text_column(row, "rev");
  d.base = opt_text_column(row, "base");
  auto created = int_column(row, "created_at");
  if (!created) return err(std::move(created).error());
  d.created_at = *created;
  auto updated = int_column(row, "updated_at");
  if (!updated) return err(std::move(updated).error());
  d.updated_at = *updated;
  d.deleted_at = opt_int_column(row, "deleted_at");
  auto device = text_column(row, "device_id");
  if (!device) return err(std::move(device).error());
  d.device_id = std::move(*device);
  auto lamport = int_column(row, "lamport");
  if (!lamport) return err(std::move(lamport).error());
  d.lamport = *lamport;
  return d;
}

std::string document_json(const Document& doc) { return dump_compact(to_ordered(doc)); }

std::string documents_json(const std::vector<Document>& docs) {
  OrderedJson list = OrderedJson::array();
  for (const Document& d : docs) list.push_back(to_ordered(d));
  return dump_compact(list);
}

Result<DocumentQuery, std::string> parse_document_query(std::string_view json) {
  auto parsed = parse_json_strict(json);
  if (!parsed) return err(std::move(parsed).error());
  const Json& j = *parsed;
  if (!j.is_object()) return err(std::string("expected a JSON object, got ") + j.type_name());

  DocumentQuery q;
  auto kind = read_opt_text(j, "kind");
  if (!kind) return err(std::move(kind).error());
  if (*kind) {
    q.kind = document_kind_from_wire(**kind);
    if (!q.kind)
      return err("unknown document kind " + store::quoted_form(**kind) + ", expected one of log, page, draft, folder");
  }
  // Three cases reach list: a missing key leaves q.parent empty and adds no condition, null asks
  // for parent_id IS NULL, and "p1" asks for parent_id = ? with p1 bound.
  if (const auto it = j.find("parent"); it != j.end()) {
    if (it->is_null()) {
      // This sets the outer optional and leaves the inner one empty. Assigning std::nullopt
      // instead would clear the outer one, which means any parent.
      q.parent.emplace();
    } else {
      auto parent = as_text(*it, "parent");
      if (!parent) return err(std::move(parent).error());
      q.parent.emplace(std::move(*parent));
    }
  }
  auto tag = read_opt_text(j, "tag");
  if (!tag) return err(std::move(tag).error());
  q.tag = std::move(*tag);
  if (const auto it = j.find("includeDeleted"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      return err(std::string("invalid type for \"includeDeleted\": expected a boolean, got ") + it->type_name());
    }
    q.include_deleted = it->get<bool>();
  }
  return q;
}

}  // namespace ostrel::records
