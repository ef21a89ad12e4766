/*
 * Turns journals into rows, JSON and tree mounts, and carries out the journal operations of
 * DocumentsRepo. Because a journal is both a table row and a folder document, creating, renaming
 * and deleting one change the two sides inside a single store transaction. Rows are read back
 * through row_to_journal, while JSON passes in both directions through one declared shape. Log
 * documents point at their journal by journal_id, and deleting a journal sets that column to NULL,
 * which hands its entries to the default journal.
 */
#include "records/journals.h"

#include "records/documents_repo.h"
#include "records/json_strict.h"
#include "model/json_write.h"
#include "text/utf8.h"

namespace ostrel::records {
namespace {

using store::Store;

// The trailing newline separates this list from the "FROM" that the callers append. row_to_journal
// looks up all seven columns by name, so they must stay selected here.
constexpr const char* kJournalColumns = "SELECT id, name, created_at, updated_at, deleted_at, device_id, lamport\n";

void write_journal(std::string& out, const Journal& j) {
  model::write_shaped<abi::json::Journal>(out, abi::json::fields_of<abi::json::Journal>(j));
}

OrderedJson to_ordered(const ReservedOwner& owner) {
  OrderedJson o;
  o["app"] = owner.app;
  o["label"] = owner.label;
  return o;
}

// Fills the members through the same shape that write_journal uses, so reader and writer stay in
// step. The object check comes first because find on any other JSON type reports no match, and an
// array element such as 5 would then be described as a missing field.
Result<Journal, std::string> journal_from(const Json& o) {
  if (!o.is_object()) return err(std::string("expected a journal object, got ") + o.type_name());
  Journal j;
  if (auto failed = read_shaped<abi::json::Journal>(o, abi::json::fields_of<abi::json::Journal>(j)))
    return err(std::move(*failed));
  return j;
}

// "n" of a COUNT(*) row; a missing row, another kind or a negative value count as 0.
uint64_t count_of(const std::optional<store::Row>& row) {
  const auto n = row ? opt_int_column(*row, "n") : std::nullopt;
  return n && *n > 0 ? static_cast<uint64_t>(*n) : 0;
}

}  // namespace

ReservedOwner nuvra_owner() { return {"nuvra", "Nuvra"}; }
ReservedOwner drafts_owner() { return {"drafts", "Drafts"}; }

std::string journal_title(const Journal& journal) { return journal.name.empty() ? "Journal" : journal.name; }

// The default journal keeps the plain owner label even after a rename: with the name "Diary" its
// mount has the title "Diary" but the owner label "Nuvra".
ReservedOwner journal_owner(const Journal& journal) {
  if (journal.id == kDefaultJournalId || journal.name.empty()) return nuvra_owner();
  return {"nuvra", journal.name};
}

std::vector<ReservedMount> reserved_mounts(const std::vector<Journal>& journals) {
  std::vector<ReservedMount> mounts;
  if (journals.empty()) mounts.push_back({std::string(kDefaultJournalId), "Journal", nuvra_owner()});
  for (const Journal& j : journals) mounts.push_back({j.id, journal_title(j), journal_owner(j)});
  mounts.push_back({std::string(kDraftsRootId), "Drafts", drafts_owner()});
  return mounts;
}

std::optional<ReservedOwner> reserved_node_owner(std::string_view id, const std::vector<Journal>& journals) {
  if (id == kDefaultJournalId) return nuvra_owner();
  if (id == kDraftsRootId) return drafts_owner();
  for (const Journal& j : journals)
    if (j.id == id) return journal_owner(j);
  // Tested after the list, so this catches journal ids the list does not hold. "jrnl:7" gets the
  // label "Nuvra" here, but "Work" when a listed journal of that id has that name.
  if (id.starts_with("jrnl:")) return nuvra_owner();
  return std::nullopt;
}

DocResult<Journal> row_to_journal(const store::Row& row) {
  Journal j;
  auto id = text_column(row, "id");
  if (!id) return err(std::move(id).error());
  j.id = std::move(*id);
  auto name = text_column(row, "name");
  if (!name) return err(std::move(name).error());
  j.name = std::move(*name);
  auto created = int_column(row, "created_at");
  if (!created) return err(std::move(created).error());
  j.created_at = *created;
  auto updated = int_column(row, "updated_at");
  if (!updated) return err(std::move(updated).error());
  j.updated_at = *updated;
  auto device = text_column(row, "device_id");
  if (!device) return err(std::move(device).error());
  j.device_id = std::move(*device);
  auto lamport = int_column(row, "lamport");
  if (!lamport) return err(std::move(lamport).error());
  j.lamport = *lamport;
  j.deleted_at = opt_int_column(row, "deleted_at");
  return j;
}

std::string journal_json(const Journal& journal) {
  std::string out;
  write_journal(out, journal);
  return out;
}

std::string journals_json(const std::vector<Journal>& journals) { return model::json_array(journals, write_journal); }

std::string owner_json(const ReservedOwner& owner) { return dump_compact(to_ordered(owner)); }

std::string mounts_json(const std::vector<ReservedMount>& mounts) {
  OrderedJson list = OrderedJson::array();
  for (const ReservedMount& m : mounts) {
    // The ordered JSON type keeps insertion order; the plain one sorts its keys and would write
    // "owner" before "title".
    OrderedJson o;
    o["id"] = m.id;
    o["title"] = m.title;
    o["owner"] = to_ordered(m.owner);
    list.push_back(std::move(o));
  }
  return dump_compact(list);
}

Result<std::vector<Journal>, std::string> parse_journal_list(std::string_view json) {
  auto parsed = parse_json_strict(json);
  if (!parsed) return err(std::move(parsed).error());
  if (!parsed->is_array()) return err(std::string("expected an array of journals, got ") + parsed->type_name());
  std::vector<Journal> journals;
  for (const Json& item : *parsed) {
    auto j = journal_from(item);
    if (!j) return err(std::move(j).error());
    journals.push_back(std::move(*j));
  }
  return journals;
}

// --- Repository operations ---

DocResult<std::vector<Journal>> DocumentsRepo::list_journals() {
  // The id breaks ties between journals created at the same time, so the order is stable from one
  // call to the next.
  auto rows = store_->all(std::string(kJournalColumns) +
                          "FROM journals WHERE deleted_at IS NULL ORDER BY created_at ASC, id ASC");
  if (!rows) return err(DocumentsError(rows.error()));
  std::vector<Journal> journals;
  journals.reserve(rows->size());
  for (const store::Row& row : *rows) {
    auto j = row_to_journal(row);
    // One unreadable row fails the whole list instead of being left out of it.
    if (!j) return err(std::move(j).error());
    journals.push_back(std::move(*j));
  }
  return journals;
}

DocResult<std::optional<Journal>> DocumentsRepo::get_journal(const std::string& id) {
  auto row = store_->get(std::string(kJournalColumns) + "FROM journals WHERE id = ? AND deleted_at IS NULL", {id});
  if (!row) return err(DocumentsError(row.error()));
  // No live row is a success holding an empty optional, which callers must tell apart from a
  // storage failure.
  if (!*row) return std::optional<Journal>();
  auto j = row_to_journal(**row);
  if (!j) return err(std::move(j).error());
  return std::optional<Journal>(std::move(*j));
}

DocResult<Journal> DocumentsRepo::create_journal(const std::string& name,
                                                 const std::optional<std::string>& mount_parent, const std::string& id,
                                                 int64_t now, int64_t lamport) {
  const std::string trimmed(text::trim_white_space(name));
  if (trimmed.empty()) return err(DocumentsError::invalid_input("journal name must be non-empty"));
  // One transaction, so a refused rename or a taken id leaves no stray folder behind.
  return store_->transaction([&](Store& s) -> DocResult<Journal> {
    // The name reaches the folder through rename, so a name that rename refuses also stops the new
    // journal. create and rename run on the repository itself, within the transaction opened
    // above.
    if (auto folder = create(mount_parent, DocumentKind::folder, "", id, now, lamport); !folder)
      return err(std::move(folder).error());
    if (auto titled = rename(id, trimmed, now, lamport); !titled) return err(std::move(titled).error());
    auto inserted = s.run(
        "INSERT INTO journals (id, name, created_at, updated_at, deleted_at, device_id, lamport)\n"
        "VALUES (?, ?, ?, ?, NULL, ?, ?)",
        {id, trimmed, now, now, device_id_, lamport});
    if (!inserted) return err(DocumentsError(inserted.error()));
    // Built from the values just bound rather than read back, so it must stay in line with the
    // INSERT and with the field order of Journal.
    return Journal{id, trimmed, now, now, std::nullopt, device_id_, lamport};
  });
}

DocResult<std::optional<Journal>> DocumentsRepo::rename_journal(const std::string& id, const std::string& name,
                                                                int64_t now, int64_t lamport) {
  auto renamed = store_->transaction([&](Store& s) -> DocResult<void> {
    // The folder is renamed first, and a refusal there leaves the journals row untouched.
    if (auto titled = rename(id, name, now, lamport); !titled) return err(std::move(titled).error());
    auto updated = s.run("UPDATE journals SET name = ?, updated_at = ?, device_id = ?, lamport = ? WHERE id = ?",
                         {name, now, device_id_, lamport, id});
    if (!updated) return err(DocumentsError(updated.error()));
    return {};
  });
  if (!renamed) return err(std::move(renamed).error());
  // Runs after the transaction has succeeded and returns the row as stored. When the id has no
  // live journals row, the result is an empty optional, not an error.
  return get_journal(id);
}

DocResult<uint64_t> DocumentsRepo::delete_journal(const std::string& id, int64_t now, int64_t lamport) {
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("delete", id));
  // get_journal sees live rows only, so deleting the same journal a second time ends in not_found.
  auto journal = get_journal(id);
  if (!journal) return err(std::move(journal).error());
  if (!*journal) return err(DocumentsError::not_found(id));
  return store_->transaction([&](Store& s) -> DocResult<uint64_t> {
    // Entries move before the row and its folder are marked deleted, all in one transaction, so a
    // failure in a later step also undoes the move. The count of moved entries becomes the result.
    auto moved = rehome_journal_entries(id, now, lamport);
    if (!moved) return err(std::move(moved).error());
    auto marked = s.run("UPDATE journals SET deleted_at = ?, updated_at = ?, device_id = ?, lamport = ? WHERE id = ?",
                        {now, now, device_id_, lamport, id});
    if (!marked) return err(DocumentsError(marked.error()));
    if (auto folder = soft_delete(id, now, lamport); !folder) return err(std::move(folder).error());
    return *moved;
  });
}

// Hands the log documents of a journal to the default one by clearing journal_id, and stamps them
// with the new time, device and lamport.
DocResult<uint64_t> DocumentsRepo::rehome_journal_entries(const std::string& id, int64_t now, int64_t lamport) {
  if (is_reserved_root(id)) return uint64_t{0};
  // Counted before the UPDATE, since afterwards no row would match the id. Deleted log documents
  // are moved and counted too: with 3 live and 1 deleted entry this gives 4, while
  // count_journal_entries gives 3.
  auto row = store_->get("SELECT COUNT(*) AS n FROM documents WHERE journal_id = ? AND kind = 'log'", {id});
  if (!row) return err(DocumentsError(row.error()));
  auto moved = store_->run(
      "UPDATE documents SET journal_id = NULL, updated_at = ?, device_id = ?, lamport = ? "
      "WHERE journal_id = ? AND kind = 'log'",
      {now, device_id_, lamport, id});
  if (!moved) return err(DocumentsError(moved.error()));
  return count_of(*row);
}

DocResult<uint64_t> DocumentsRepo::count_journal_entries(const std::string& id) {
  // Ends in "AND ", so both branches below must append a condition. For a reserved root that
  // condition is a NULL journal_id, because entries of the default journal carry no id.
  const std::string base = "SELECT COUNT(*) AS n FROM documents WHERE kind = 'log' AND deleted_at IS NULL AND ";
  auto row =
      is_reserved_root(id) ? store_->get(base + "journal_id IS NULL") : store_->get(base + "journal_id = ?", {id});
  if (!row) return err(DocumentsError(row.error()));
  return count_of(*row);
}

// Can be run repeatedly: when the row exists, the conflict clause clears deleted_at and leaves the
// name, times and lamport as they are. A new row has created_at 0, which lists it ahead of
// journals with a positive creation time.
DocResult<void> DocumentsRepo::ensure_default_journal() {
  auto r = store_->run(
      "INSERT INTO journals (id, name, created_at, updated_at, deleted_at, device_id, lamport)\n"
      "VALUES (?, ?, 0, 0, NULL, 'system', 0)\n"
      "ON CONFLICT(id) DO UPDATE SET deleted_at = NULL",
      {std::string(kDefaultJournalId), "Journal"});
  if (!r) return err(DocumentsError(r.error()));
  return {};
}

}  // namespace ostrel::records
