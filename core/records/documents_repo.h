// DocumentsRepo: reads and changes the documents of one workspace database as whole records,
// keeps their tag rows and full-text row in step on every write, and carries the journal
// operations. Every change stamps the row: updated_at = now, device_id = the repository's,
// lamport = the caller's value. Rows are never removed; deletion sets deleted_at.
// "root-journal" and "root-drafts" may not be updated, renamed, moved, reordered, deleted
// or restored. The repository holds no lock: its owner serialises the calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/document.h"
#include "records/documents_error.h"
#include "records/journals.h"
#include "records/tree.h"
#include "store/store.h"

namespace ostrel::records {

class DocumentsRepo {
 public:
  // `store` must hold the journal schema, up to date.
  DocumentsRepo(std::unique_ptr<store::Store> store, std::string device_id);

  // --- Documents ---

  // The document, soft-deleted or not.
  DocResult<std::optional<Document>> get(const std::string& id);
  // With a parent in the query: by position, then id; otherwise latest update first, then id.
  DocResult<std::vector<Document>> list(const DocumentQuery& query);
  // The live children of `parent` (live top-level documents when absent), by position, then id.
  DocResult<std::vector<Document>> children(const std::optional<std::string>& parent);
  // The live documents nested by parent, siblings by position then id; documents whose
  // parent is not live are left out. With a parent: that node's children, or none found.
  DocResult<std::vector<AssembledNode>> tree(const std::optional<std::string>& parent);
  // Up to `limit` live documents that are not folders, latest update first.
  DocResult<std::vector<Document>> recent_edits(int64_t limit);
  // The largest Lamport value of the table, 0 when it is empty.
  DocResult<int64_t> max_lamport();

  // A new document after the parent's last live child; the parent must be live. An existing
  // row with that id is overwritten (keeping its created_at and journal id in the table).
  DocResult<Document> create(const std::optional<std::string>& parent, DocumentKind kind, const std::string& body,
                             const std::string& id, int64_t now, int64_t lamport);
  // New body, title and (except for folders) rev, with base the revision it replaced.
  DocResult<Document> update(const std::string& id, const std::string& body, int64_t now, int64_t lamport);
  // The title becomes `title` exactly; body and revisions stay.
  DocResult<Document> rename(const std::string& id, const std::string& title, int64_t now, int64_t lamport);
  // Under a live new parent (absent: top level) that is not the document or below it; at
  // `position` as given, or after the new parent's last live child.
  DocResult<Document> move_node(const std::string& id, const std::optional<std::string>& new_parent,
                                const std::optional<std::string>& position, int64_t now, int64_t lamport);
  // Between two order keys, either of which may be absent; the parent stays.
  DocResult<Document> reorder(const std::string& id, const std::optional<std::string>& after,
                              const std::optional<std::string>& before, int64_t now, int64_t lamport);
  // Refused while the document has live children.
  DocResult<void> soft_delete(const std::string& id, int64_t now, int64_t lamport);
  // Clears deleted_at whatever the parent's state; a live document is only stamped.
  DocResult<Document> restore(const std::string& id, int64_t now, int64_t lamport);

  // --- Journals ---

  // The live journals, oldest first, then by id.
  DocResult<std::vector<Journal>> list_journals();
  DocResult<std::optional<Journal>> get_journal(const std::string& id);
  // A journal named by the trimmed name, with its folder document under `mount_parent`.
  // Nothing is left behind when any step fails.
  DocResult<Journal> create_journal(const std::string& name, const std::optional<std::string>& mount_parent,
                                    const std::string& id, int64_t now, int64_t lamport);
  // Renames the folder document and the journal row (stamping both) in one transaction and
  // reads the journal back: none when no live journal has that id (the folder rename stays).
  DocResult<std::optional<Journal>> rename_journal(const std::string& id, const std::string& name, int64_t now,
                                                   int64_t lamport);
  // Moves every entry of the journal (soft-deleted ones too) to the default journal and
  // soft-deletes the journal row and its folder, all or nothing; the number of entries moved.
  DocResult<uint64_t> delete_journal(const std::string& id, int64_t now, int64_t lamport);
  // Live entries of the journal; for a reserved root, the entries without a journal.
  DocResult<uint64_t> count_journal_entries(const std::string& id);
  // Creates "root-journal" named "Journal" (times 0, device "system", Lamport 0), or
  // undeletes it leaving its other columns alone.
  DocResult<void> ensure_default_journal();

 private:
  DocResult<std::optional<Document>> get_live(const std::string& id);
  DocResult<Document> require_live(const std::string& id);
  DocResult<std::vector<Document>> read_documents(std::string_view sql, const store::Params& params);
  void stamp(Document& doc, int64_t now, int64_t lamport) const;
  DocResult<void> upsert(const Document& doc);
  DocResult<std::string> append_position(const std::optional<std::string>& parent,
                                         const std::optional<std::string>& skip);
  DocResult<bool> would_cycle(const std::string& id, const std::optional<std::string>& new_parent);
  DocResult<uint64_t> rehome_journal_entries(const std::string& id, int64_t now, int64_t lamport);

  std::unique_ptr<store::Store> store_;
  std::string device_id_;
};

// The revision id of a document body created at `created_at` (ms since 1970 UTC).
DocResult<std::string> document_rev(const std::string& id, int64_t created_at, const std::string& body);

}  // namespace ostrel::records
