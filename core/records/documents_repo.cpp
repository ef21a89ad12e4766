/*
 * Keeps the documents table in step with its tag rows and full-text entries, and computes the rev
 * that ties a body to its document. Writes to an existing document load the row, refuse a reserved
 * root, change a copy, stamp it with time, device and lamport, and hand it to upsert, which writes
 * all three tables in one transaction. Reads of whole documents share one column list and
 * row_to_document. Siblings are ordered by text keys in position, which new and moved documents
 * get from append_position unless the caller supplies one.
 */
#include "records/documents_repo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <unordered_set>

#include "markdown/derive.h"
#include "markdown/rev.h"
#include "records/order_keys.h"
#include "records/record_rules.h"

namespace ostrel::records {
namespace {

using store::Params;
using store::SqlValue;
using store::Store;

// 0000-01-01T00:00:00Z: earlier instants have no RFC 3339 form.
constexpr int64_t kYearZeroSeconds = -62167219200;

// "SELECT <the document columns> FROM documents " followed by `rest`.
std::string select_documents(std::string_view rest) {
  return std::string("SELECT ") + kDocumentColumns + " FROM documents " + std::string(rest);
}

SqlValue opt_value(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue opt_value(const std::optional<int64_t>& v) { return v ? SqlValue(*v) : SqlValue(); }

void append_digits(std::string& out, int64_t value, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(value));
  out += buf;
}

// RFC 3339 in UTC; the fraction of a second only when not zero, without trailing zeros.
DocResult<std::string> rfc3339_utc(int64_t ms) {
  // Integer division rounds toward zero, so instants before 1970 are corrected down to the whole
  // second below. For ms = -1, rem is -1, secs is 0 - 1 = -1 and millis is 999.
  const int64_t rem = ms % 1000;
  const int64_t secs = ms / 1000 - (rem < 0 ? 1 : 0);
  const int64_t millis = rem < 0 ? rem + 1000 : rem;
  if (secs < kMinSeconds || secs > kMaxSeconds) {
    return err(DocumentsError::storage("timestamp " + std::to_string(ms) + " out of range: seconds " +
                                       std::to_string(secs) + " outside " + std::to_string(kMinSeconds) + ".." +
                                       std::to_string(kMaxSeconds)));
  }
  if (secs < kYearZeroSeconds) {
    return err(DocumentsError::storage("timestamp " + std::to_string(ms) +
                                       " \xE2\x86\x92 ISO: years before 0000 have no RFC 3339 form"));
  }
  // The same correction for days: secs = -1 gives day -1 and sod 86399, which prints as
  // 1969-12-31T23:59:59.
  const int64_t day = secs / 86400 - (secs % 86400 < 0 ? 1 : 0);
  const int64_t sod = secs - day * 86400;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  std::string out;
  append_digits(out, static_cast<int>(date.year()), 4);
  out += '-';
  append_digits(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  append_digits(out, static_cast<unsigned>(date.day()), 2);
  out += 'T';
  append_digits(out, sod / 3600, 2);
  out += ':';
  append_digits(out, sod / 60 % 60, 2);
  out += ':';
  append_digits(out, sod % 60, 2);
  // Padding to three digits comes before trimming, so leading zeros survive: 50 ms becomes "050",
  // then "05", and is written as ".05".
  if (millis != 0) {
    std::string fraction;
    append_digits(fraction, millis, 3);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.' + fraction;
  }
  out += 'Z';
  return out;
}

}  // namespace

// The rev is computed from id, creation time and body alone, with the time as text. A change to
// what rfc3339_utc prints would therefore change the rev computed for the same document.
DocResult<std::string> document_rev(const std::string& id, int64_t created_at, const std::string& body) {
  auto at = rfc3339_utc(created_at);
  if (!at) return err(std::move(at).error());
  auto rev = markdown::compute_rev({id, *at, body});
  if (!rev) return err(DocumentsError::storage("rev hash: " + rev.error().message()));
  return std::move(*rev);
}

DocumentsRepo::DocumentsRepo(std::unique_ptr<Store> store, std::string device_id)
    : store_(std::move(store)), device_id_(std::move(device_id)) {}

// --- Reads ---

DocResult<std::vector<Document>> DocumentsRepo::read_documents(std::string_view sql, const Params& params) {
  auto rows = store_->all(sql, params);
  if (!rows) return err(DocumentsError(rows.error()));
  std::vector<Document> docs;
  docs.reserve(rows->size());
  for (const store::Row& row : *rows) {
    auto doc = row_to_document(row);
    if (!doc) return err(std::move(doc).error());
    docs.push_back(std::move(*doc));
  }
  return docs;
}

DocResult<std::optional<Document>> DocumentsRepo::get(const std::string& id) {
  auto row = store_->get(select_documents("WHERE id = ?"), {id});
  if (!row) return err(DocumentsError(row.error()));
  if (!*row) return std::optional<Document>();
  auto doc = row_to_document(**row);
  if (!doc) return err(std::move(doc).error());
  return std::optional<Document>(std::move(*doc));
}

DocResult<std::optional<Document>> DocumentsRepo::get_live(const std::string& id) {
  auto doc = get(id);
  // A failed read falls through to the return below, so an error is not mistaken for an absent
  // document.
  if (doc && *doc && (*doc)->deleted_at) return std::optional<Document>();
  return doc;
}

// Missing and soft-deleted documents both become NotFound here. update, rename, move_node, reorder
// and soft_delete start with this call.
DocResult<Document> DocumentsRepo::require_live(const std::string& id) {
  auto doc = get_live(id);
  if (!doc) return err(std::move(doc).error());
  if (!*doc) return err(DocumentsError::not_found(id));
  return std::move(**doc);
}

// Conditions and params grow in step, so the ? marks and their values stay in the same order. For
// kind page under parent p1 the clause is WHERE deleted_at IS NULL AND kind = ? AND parent_id = ?,
// with page and p1 bound.
DocResult<std::vector<Document>> DocumentsRepo::list(const DocumentQuery& query) {
  std::vector<std::string> conditions;
  Params params;
  if (!query.include_deleted) conditions.push_back("deleted_at IS NULL");
  if (query.kind) {
    conditions.push_back("kind = ?");
    params.emplace_back(as_wire(*query.kind));
  }
  // Tests the outer optional: whether a parent was asked for at all. The inner one separates a
  // given parent from the top level, which needs IS NULL because = does not match NULL in SQL.
  if (query.parent) {
    if (*query.parent) {
      conditions.push_back("parent_id = ?");
      params.emplace_back(**query.parent);
    } else {
      conditions.push_back("parent_id IS NULL");
    }
  }
  if (query.tag) {
    conditions.push_back("id IN (SELECT document_id FROM document_tags WHERE tag = ?)");
    params.emplace_back(*query.tag);
  }
  std::string where;
  for (const std::string& c : conditions) where += (where.empty() ? "WHERE " : " AND ") + c;
  const char* order = query.parent ? "ORDER BY position ASC, id ASC" : "ORDER BY updated_at DESC, id ASC";
  return read_documents(select_documents(where + " " + order), params);
}

// SQLite's IS also matches NULL with NULL, so one statement serves both a given parent and the top
// level.
DocResult<std::vector<Document>> DocumentsRepo::children(const std::optional<std::string>& parent) {
  return read_documents(select_documents("WHERE parent_id IS ? AND deleted_at IS NULL ORDER BY position ASC, id ASC"),
                        {opt_value(parent)});
}

DocResult<std::vector<Document>> DocumentsRepo::recent_edits(int64_t limit) {
  // SQLite takes a negative LIMIT as no limit, so such a value must not reach the query.
  if (limit <= 0) return std::vector<Document>();
  return read_documents(
      select_documents("WHERE deleted_at IS NULL AND kind <> 'folder' ORDER BY updated_at DESC, id ASC LIMIT ?"),
      {limit});
}

DocResult<int64_t> DocumentsRepo::max_lamport() {
  auto row = store_->get("SELECT MAX(lamport) AS m FROM documents");
  if (!row) return err(DocumentsError(row.error()));
  if (!*row) return int64_t{0};
  // MAX over an empty table gives one row holding NULL, which becomes 0 here. Soft-deleted rows
  // count towards the maximum.
  return opt_int_column(**row, "m").value_or(0);
}

DocResult<std::vector<AssembledNode>> DocumentsRepo::tree(const std::optional<std::string>& parent) {
  // Every live document. Siblings are ordered by the unique ranks below, so the rows need no
  // order of their own and SQLite is spared a sort of the whole table.
  auto docs = read_documents(select_documents("WHERE deleted_at IS NULL"), {});
  if (!docs) return err(std::move(docs).error());

  // Ranks run across the whole table: absent positions first, then keys byte-wise, then id.
  std::vector<size_t> order(docs->size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Document& x = (*docs)[a];
    const Document& y = (*docs)[b];
    if (x.position != y.position) return x.position < y.position;  // an absent key sorts first
    return x.id < y.id;
  });
  std::vector<int64_t> rank(docs->size());
  // Inverts the sort: order[r] is the row at rank r, rank[i] the rank of row i. With order {2, 0,
  // 1}, rank becomes {1, 2, 0}.
  for (size_t r = 0; r < order.size(); ++r) rank[order[r]] = static_cast<int64_t>(r);

  std::vector<TreeNode> nodes;
  nodes.reserve(docs->size());
  for (size_t i = 0; i < docs->size(); ++i) {
    Document& d = (*docs)[i];
    // Moves id and parent_id out of docs, so the sort above, which compares ids, has to be
    // finished by now.
    nodes.push_back({std::move(d.id), std::move(d.parent_id), rank[i], d.title.value_or("")});
  }
  std::vector<AssembledNode> forest = assemble(nodes);
  if (!parent) return forest;

  // The first node with that id in pre-order, which is the forest's own order.
  const auto found = std::find_if(forest.begin(), forest.end(), [&](const AssembledNode& n) { return n.id == *parent; });
  if (found == forest.end()) return std::vector<AssembledNode>();
  // size counts the node itself, so its descendants are the size - 1 entries after it: a node at
  // index 2 with size 4 yields indexes 3 to 5. The parent is not part of its own result.
  return std::vector<AssembledNode>(std::make_move_iterator(found + 1), std::make_move_iterator(found + found->size));
}

// --- Writes ---

void DocumentsRepo::stamp(Document& doc, int64_t now, int64_t lamport) const {
  doc.updated_at = now;
  doc.device_id = device_id_;
  doc.lamport = lamport;
}

// Rebuilds the tags and the full-text entry from the body on each call, even when only the
// position changed. Soft deletes pass through here too and keep their tag rows, so list can still
// filter deleted documents by tag. The lambda spells out its return type because err(...) and {}
// give the compiler nothing common to deduce.
DocResult<void> DocumentsRepo::upsert(const Document& d) {
  return store_->transaction([&](Store& s) -> DocResult<void> {
    // created_at and journal_id are left out of the update: an existing row keeps them.
    auto written = s.run(
        "INSERT INTO documents (id, kind, parent_id, position, title, body, rev, base, created_at, updated_at, "
        "deleted_at, device_id, lamport) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, parent_id = excluded.parent_id, "
        "position = excluded.position, title = excluded.title, body = excluded.body, rev = excluded.rev, "
        "base = excluded.base, updated_at = excluded.updated_at, deleted_at = excluded.deleted_at, "
        "device_id = excluded.device_id, lamport = excluded.lamport",
        {d.id, as_wire(d.kind), opt_value(d.parent_id), opt_value(d.position), opt_value(d.title), d.body,
         opt_value(d.rev), opt_value(d.base), d.created_at, d.updated_at, opt_value(d.deleted_at), d.device_id,
         d.lamport});
    if (!written) return err(DocumentsError(written.error()));
    // Clearing the old tags first removes those no longer in the body and keeps the inserts below
    // from repeating the ones that stay.
    if (auto r = s.run("DELETE FROM document_tags WHERE document_id = ?", {d.id}); !r)
      return err(DocumentsError(r.error()));
    const std::vector<std::string> tags = markdown::extract_hashtags(d.body);
    std::string joined;
    for (const std::string& tag : tags) {
      if (auto r = s.run("INSERT INTO document_tags(document_id, tag) VALUES (?, ?)", {d.id, tag}); !r)
        return err(DocumentsError(r.error()));
      joined += (joined.empty() ? "" : " ") + tag;
    }
    // Replaces the row's full-text entry, whether or not the schema's triggers wrote one.
    if (auto r = s.run("DELETE FROM documents_fts WHERE rowid = (SELECT rowid FROM documents WHERE id = ?)", {d.id});
        !r)
      return err(DocumentsError(r.error()));
    // Takes rowid, title and body from the documents row, so the upsert of that row must come
    // first. A document without a title is indexed with an empty one.
    if (auto r =
            s.run("INSERT INTO documents_fts(rowid, title, hashtags, body) SELECT rowid, IFNULL(title, ''), ?, body "
                  "FROM documents WHERE id = ?",
                  {joined, d.id});
        !r)
      return err(DocumentsError(r.error()));
    return {};
  });
}

// children sorts by position and SQLite puts NULL first, so the last sibling has the highest key;
// if it has none, no sibling does, and key_between gets no lower bound. skip passes over the
// document being moved, so that its own old key does not set the bound.
DocResult<std::string> DocumentsRepo::append_position(const std::optional<std::string>& parent,
                                                      const std::optional<std::string>& skip) {
  auto siblings = children(parent);
  if (!siblings) return err(std::move(siblings).error());
  std::optional<std::string_view> last;
  for (auto it = siblings->rbegin(); it != siblings->rend(); ++it) {
    if (skip && it->id == *skip) continue;
    if (it->position) last = *it->position;
    break;
  }
  auto key = key_between(last, std::nullopt);
  if (!key) return err(DocumentsError::storage("append position: " + key.error().message));
  return std::move(*key);
}

// Walks up from new_parent along the stored parents. With A over B over C, moving A under C visits
// C, then B, then A, which is id, so the answer is true. Soft-deleted ancestors are followed as
// well, and a parent id without a row ends the walk with false.
DocResult<bool> DocumentsRepo::would_cycle(const std::string& id, const std::optional<std::string>& new_parent) {
  if (!new_parent) return false;
  std::unordered_set<std::string> visited;
  std::string current = *new_parent;
  while (true) {
    // An id seen twice means the stored chain already loops without meeting id; without the set
    // the walk would not end.
    if (current == id || !visited.insert(current).second) return true;
    auto doc = get(current);
    if (!doc) return err(std::move(doc).error());
    if (!*doc || !(*doc)->parent_id) return false;
    current = *(*doc)->parent_id;
  }
}

// A folder gets no rev, and base stays empty since the first body replaces nothing. The rev is
// computed with now, the same value that goes into created_at, so update can compute it again from
// the row.
DocResult<Document> DocumentsRepo::create(const std::optional<std::string>& parent, DocumentKind kind,
                                          const std::string& body, const std::string& id, int64_t now,
                                          int64_t lamport) {
  if (parent) {
    auto p = get_live(*parent);
    if (!p) return err(std::move(p).error());
    if (!*p) return err(DocumentsError::not_found(*parent));
  }
  auto position = append_position(parent, std::nullopt);
  if (!position) return err(std::move(position).error());
  Document d;
  d.id = id;
  d.kind = kind;
  d.parent_id = parent;
  d.position = std::move(*position);
  if (kind != DocumentKind::folder) {
    auto rev = document_rev(id, now, body);
    if (!rev) return err(std::move(rev).error());
    d.rev = std::move(*rev);
  }
  d.title = markdown::extract_title(body);
  d.body = body;
  d.created_at = now;
  stamp(d, now, lamport);
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

DocResult<Document> DocumentsRepo::update(const std::string& id, const std::string& body, int64_t now,
                                          int64_t lamport) {
  auto found = require_live(id);
  if (!found) return err(std::move(found).error());
  Document d = std::move(*found);
  // The live check comes first, so a reserved root that is missing or soft-deleted gives NotFound
  // and not ReservedRoot. rename, move_node, reorder and soft_delete keep the same order.
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("update", id));
  if (d.kind != DocumentKind::folder) {
    // The rev being replaced becomes base. A row without one gets it computed from the old body,
    // so this has to happen before d.body is overwritten.
    std::optional<std::string> old = d.rev;
    if (!old) {
      auto r = document_rev(id, d.created_at, d.body);
      if (!r) return err(std::move(r).error());
      old = std::move(*r);
    }
    // Uses created_at and not now, so the rev follows the body and not the time of the edit.
    auto next = document_rev(id, d.created_at, body);
    if (!next) return err(std::move(next).error());
    d.base = std::move(old);
    d.rev = std::move(*next);
  }
  d.body = body;
  d.title = markdown::extract_title(body);
  stamp(d, now, lamport);
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

// Sets the title alone and leaves body, rev and base as they are. The next update derives the
// title from the body again and replaces this one.
DocResult<Document> DocumentsRepo::rename(const std::string& id, const std::string& title, int64_t now,
                                          int64_t lamport) {
  auto found = require_live(id);
  if (!found) return err(std::move(found).error());
  Document d = std::move(*found);
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("rename", id));
  stamp(d, now, lamport);
  d.title = title;
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

DocResult<Document> DocumentsRepo::move_node(const std::string& id, const std::optional<std::string>& new_parent,
                                             const std::optional<std::string>& position, int64_t now, int64_t lamport) {
  auto found = require_live(id);
  if (!found) return err(std::move(found).error());
  Document d = std::move(*found);
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("move", id));
  if (new_parent) {
    auto p = get_live(*new_parent);
    if (!p) return err(std::move(p).error());
    if (!*p) return err(DocumentsError::not_found(*new_parent));
  }
  auto cycle = would_cycle(id, new_parent);
  if (!cycle) return err(std::move(cycle).error());
  if (*cycle) return err(DocumentsError::cycle(id, *new_parent));
  // A position passed in is stored as given, without comparing it to the keys of the new siblings.
  std::optional<std::string> key = position;
  if (!key) {
    auto appended = append_position(new_parent, id);
    if (!appended) return err(std::move(appended).error());
    key = std::move(*appended);
  }
  stamp(d, now, lamport);
  d.parent_id = new_parent;
  d.position = std::move(key);
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

DocResult<Document> DocumentsRepo::reorder(const std::string& id, const std::optional<std::string>& after,
                                           const std::optional<std::string>& before, int64_t now, int64_t lamport) {
  auto found = require_live(id);
  if (!found) return err(std::move(found).error());
  Document d = std::move(*found);
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("reorder", id));
  // after and before are order keys, not document ids, and an absent one leaves that side open.
  // The parent stays the same.
  auto key = key_between(after, before);
  if (!key) return err(DocumentsError::storage("reorder: " + key.error().message));
  d.position = std::move(*key);
  stamp(d, now, lamport);
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

DocResult<void> DocumentsRepo::soft_delete(const std::string& id, int64_t now, int64_t lamport) {
  auto found = require_live(id);
  if (!found) return err(std::move(found).error());
  Document d = std::move(*found);
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("delete", id));
  // children returns live documents only, so soft-deleted ones do not block the delete.
  auto kids = children(id);
  if (!kids) return err(std::move(kids).error());
  if (!kids->empty()) return err(DocumentsError::has_children(id));
  stamp(d, now, lamport);
  d.deleted_at = now;
  return upsert(d);
}

DocResult<Document> DocumentsRepo::restore(const std::string& id, int64_t now, int64_t lamport) {
  // Uses get because require_live would turn a soft-deleted target into NotFound. A document that
  // is already live passes too and is only stamped again.
  auto found = get(id);
  if (!found) return err(std::move(found).error());
  if (!*found) return err(DocumentsError::not_found(id));
  Document d = std::move(**found);
  if (is_reserved_root(id)) return err(DocumentsError::reserved_root("restore", id));
  stamp(d, now, lamport);
  d.deleted_at.reset();
  if (auto w = upsert(d); !w) return err(std::move(w).error());
  return d;
}

}  // namespace ostrel::records
