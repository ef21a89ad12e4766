// The journals facade and the documents facade, both over one DocumentsRepo on a file whose
// journal schema they bring up to date when they open.
#include <utility>

#include "model/json_write.h"
#include "records/facades.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace ostrel::records {
namespace {

// Turns a repository result into a facade result: an error is converted with
// DocumentsRepoError::from, a value is moved out, not copied, which matters for lists of records.
// Use it where the caller wants the record itself; json_of covers the calls that return text.
template <class T>
Result<T, DocumentsRepoError> lifted(DocResult<T> r) {
  if (!r) return err(DocumentsRepoError::from(r.error()));
  return std::move(r).value();
}

// A void result has no value to move out, so success needs a body of its own. Being a plain
// function, this overload wins over the template for DocResult<void>.
Result<void, DocumentsRepoError> lifted(DocResult<void> r) {
  if (!r) return err(DocumentsRepoError::from(r.error()));
  return {};
}

// `write` runs only on success and gets a reference into `r`, which this function owns, so it must
// return text that doesn't point back into the record. Where the call sits inside lock_.with, the
// text is also built under the lock.
template <class T, class Write>
Result<std::string, DocumentsRepoError> json_of(DocResult<T> r, Write write) {
  if (!r) return err(DocumentsRepoError::from(r.error()));
  return write(*r);
}

// Keeps three outcomes apart: a failure is an error, a missing record is a success holding an
// empty optional, and a found record is its JSON. Absence is therefore never written as the text
// "null".
template <class T, class Write>
Result<std::optional<std::string>, DocumentsRepoError> json_of_optional(DocResult<std::optional<T>> r, Write write) {
  if (!r) return err(DocumentsRepoError::from(r.error()));
  if (!*r) return std::optional<std::string>();
  return std::optional<std::string>(write(**r));
}

// One turn on the file's gate covers opening, migrating and switching the triggers off, and ends
// at whichever return is taken. `gate` is declared before `turn`, so it is destroyed after it; the
// state gets its own share of the gate for later writes.
Result<DocumentsState, DocumentsRepoError> open_repo(const std::string& path, std::string device_id) {
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(path);
  const WriteGate::Turn turn(*gate);  // opening a connection writes too, and so do migrations
  auto opened = store::NativeStore::open(path);
  if (!opened) return err(DocumentsRepoError::from(opened.error()));
  auto native = std::make_unique<store::NativeStore>(std::move(opened).value());
  // The reference is taken before the unique_ptr is moved away. Moving the pointer leaves the
  // store at its address, so `connection` stays usable as long as the repository that ends up
  // owning it.
  store::NativeStore& connection = *native;
  auto state = open_documents_repo(std::move(native), std::move(device_id), gate);
  // This test must come before any use of `connection`: when opening fails, no state is left to
  // own the store, and the reference would dangle.
  if (!state) return state;
  // The repository writes each document's full-text row itself, with its hashtags, once: the
  // schema's triggers would write it first with blank ones, and blank them again at each later
  // write of the row that leaves the body as it is (moving a journal's entries).
  if (store::StoreStatus off = connection.set_schema_triggers(false); !off) {
    // Returning here drops `state`, and with it the repository and its connection, so a caller
    // never gets a repository whose triggers are still on.
    return err(DocumentsRepoError::from(off.error()));
  }
  return state;
}

// [{"id":…,"title":…,"children":[…]},…] from the forest's pre-order: each node opens its
// children's list, which closes once as many children as it has were written.
std::string nodes_json(const std::vector<AssembledNode>& forest) {
  // Example: A with children B and C, then D, arrives as A(2) B(0) C(0) D(0). After A, `left` is
  // {0,2}. B lowers it to {0,1}, pushes 0 and closes at once. C lowers it to {0,0}, pushes 0, and
  // the loop closes C and then A, leaving {0}. D follows at the top. An empty forest gives "[]".
  std::string out;
  out.reserve(128);
  out += '[';
  std::vector<uint32_t> left{0};  // children still to write in each open list; the top list has no count
  for (std::size_t i = 0; i < forest.size(); ++i) {
    const AssembledNode& node = forest[i];
    // `out` ends either in '[' of a list just opened, where no comma belongs, or in '}' of a
    // finished sibling. A title ending in '[' can't mislead the test, because more text always
    // follows it.
    if (out.back() != '[') out += ',';
    out += "{\"id\":";
    model::append_json_string(out, node.id);
    out += ",\"title\":";
    model::append_json_string(out, node.title);
    out += ",\"children\":[";
    // The parent's count has to drop before this node pushes its own, as back() then means the new
    // list. It can't wrap below zero: lists that reached 0 were popped by the loop of the previous
    // round.
    if (left.size() > 1) --left.back();
    left.push_back(node.children);
    // One leaf may end several levels, so this is a loop: the last child of a last child closes
    // its own list, its parent's and so on. It relies on each node's count matching the children
    // that follow it; a count too high would leave brackets open.
    while (left.size() > 1 && left.back() == 0) {
      out += "]}";
      left.pop_back();
    }
  }
  out += ']';
  return out;
}

}  // namespace

// Migrates the store first, because DocumentsRepo expects an up-to-date schema, then ties
// repository, connection and gate together. It takes no turn itself; open_repo already holds one
// when it calls here.
Result<DocumentsState, DocumentsRepoError> open_documents_repo(std::unique_ptr<store::Store> store,
                                                               std::string device_id, std::shared_ptr<WriteGate> gate) {
  const store::SchemaBundle journal = store::schema_bundle(store::AppSchema::nuvra);
  if (store::StoreStatus ok = store::run_migrations(*store, journal.migrations, journal.meta_table); !ok)
    return err(DocumentsRepoError::from(ok.error()));
  // A non-owning pointer, read before the store moves into the repository. It is valid only while
  // that repository lives, so the two have to stay together in the state.
  store::Store* connection = store.get();
  return DocumentsState{connection, std::make_unique<DocumentsRepo>(std::move(store), std::move(device_id)),
                        std::move(gate)};
}

// ---- JournalsFacade -----------------------------------------------------------------------

Opened<JournalsFacade, DocumentsRepoError> JournalsFacade::open(const std::string& path, std::string device_id) {
  auto repo = open_repo(path, std::move(device_id));
  if (!repo) return err(std::move(repo).error());
  return ffi::make_object<JournalsFacade>(std::move(repo).value());
}

// Takes ownership of a store opened elsewhere. Unlike open(), it takes no turn around the
// migrations and leaves the schema triggers as they are.
Opened<JournalsFacade, DocumentsRepoError> JournalsFacade::over(std::unique_ptr<store::Store> store,
                                                                std::string device_id,
                                                                std::shared_ptr<WriteGate> gate) {
  auto repo = open_documents_repo(std::move(store), std::move(device_id), std::move(gate));
  if (!repo) return err(std::move(repo).error());
  return ffi::make_object<JournalsFacade>(std::move(repo).value());
}

Result<uint64_t, DocumentsRepoError> JournalsFacade::count_entries(const std::string& id) {
  // The repository has no lock of its own, so lock_ serialises the calls on it. Reads stop there
  // and take no turn on the gate.
  return lock_.with([&](DocumentsState& s) { return lifted(s.repo->count_journal_entries(id)); });
}

Result<std::string, DocumentsRepoError> JournalsFacade::create(const std::string& name,
                                                               const std::optional<std::string>& mount_parent_id,
                                                               const std::string& id, int64_t now_ms, int64_t lamport) {
  auto journal = lock_.with([&](DocumentsState& s) {
    // Writing methods take lock_ first and the gate's turn inside it. Keep that order in new
    // methods: one that waited for lock_ while holding the turn could deadlock with these.
    return in_turn(*s.gate, [&] { return lifted(s.repo->create_journal(name, mount_parent_id, id, now_ms, lamport)); });
  });
  if (!journal) return err(std::move(journal).error());
  return journal_json(*journal);  // after the lock
}

// Counts as a write, since it may insert or undelete the row, and so needs the turn.
Result<void, DocumentsRepoError> JournalsFacade::ensure_default() {
  return lock_.with(
      [&](DocumentsState& s) { return in_turn(*s.gate, [&] { return lifted(s.repo->ensure_default_journal()); }); });
}

Result<std::optional<std::string>, DocumentsRepoError> JournalsFacade::get(const std::string& id) {
  return lock_.with([&](DocumentsState& s) { return json_of_optional(s.repo->get_journal(id), journal_json); });
}

Result<std::string, DocumentsRepoError> JournalsFacade::list() {
  return lock_.with([&](DocumentsState& s) { return json_of(s.repo->list_journals(), journals_json); });
}

Result<std::string, DocumentsRepoError> JournalsFacade::rename(const std::string& id, const std::string& name,
                                                               int64_t now_ms, int64_t lamport) {
  // The return type is spelled out because the returns below have different types, errors and a
  // string, from which a lambda can't deduce one.
  return lock_.with([&](DocumentsState& s) -> Result<std::string, DocumentsRepoError> {
    return in_turn(*s.gate, [&]() -> Result<std::string, DocumentsRepoError> {
      auto renamed = s.repo->rename_journal(id, name, now_ms, lamport);
      if (!renamed) return err(DocumentsRepoError::from(renamed.error()));
      // Reached when no live journal has that id. The folder document's rename is kept in that
      // case, so this error doesn't mean that nothing changed.
      if (!*renamed) return err(DocumentsRepoError::store("journal " + id + " vanished immediately after rename"));
      return journal_json(**renamed);
    });
  });
}

// Hands out a list of its own, so the two reserved-node methods compute on it with the lock
// released. Their answers describe the journals as they stood at that read.
Result<std::vector<Journal>, DocumentsRepoError> JournalsFacade::live_journals() {
  return lock_.with([&](DocumentsState& s) { return lifted(s.repo->list_journals()); });
}

Result<std::string, DocumentsRepoError> JournalsFacade::reserved_mounts() {
  auto journals = live_journals();
  if (!journals) return err(std::move(journals).error());
  // The qualifier is required: inside this method the bare name finds the member function, which
  // hides the namespace function of the same name.
  return mounts_json(records::reserved_mounts(*journals));
}

Result<std::optional<std::string>, DocumentsRepoError> JournalsFacade::reserved_node_owner(const std::string& id) {
  auto journals = live_journals();
  if (!journals) return err(std::move(journals).error());
  const std::optional<ReservedOwner> owner = records::reserved_node_owner(id, *journals);
  if (!owner) return std::optional<std::string>();
  return std::optional<std::string>(owner_json(*owner));
}

// The number returned is that of the entries moved to the default journal, not of journals
// deleted; 0 is a success for a journal without entries.
Result<uint64_t, DocumentsRepoError> JournalsFacade::soft_delete(const std::string& id, int64_t now_ms,
                                                                 int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() { return lifted(s.repo->delete_journal(id, now_ms, lamport)); });
  });
}

// ---- DocumentsFacade ----------------------------------------------------------------------

Opened<DocumentsFacade, DocumentsRepoError> DocumentsFacade::open(const std::string& path, std::string device_id) {
  auto repo = open_repo(path, std::move(device_id));
  if (!repo) return err(std::move(repo).error());
  return ffi::make_object<DocumentsFacade>(std::move(repo).value());
}

Opened<DocumentsFacade, DocumentsRepoError> DocumentsFacade::over(std::unique_ptr<store::Store> store,
                                                                  std::string device_id,
                                                                  std::shared_ptr<WriteGate> gate) {
  auto repo = open_documents_repo(std::move(store), std::move(device_id), std::move(gate));
  if (!repo) return err(std::move(repo).error());
  return ffi::make_object<DocumentsFacade>(std::move(repo).value());
}

Result<std::string, DocumentsRepoError> DocumentsFacade::children(const std::optional<std::string>& parent_id) {
  return lock_.with([&](DocumentsState& s) { return json_of(s.repo->children(parent_id), documents_json); });
}

Result<std::string, DocumentsRepoError> DocumentsFacade::create(const std::optional<std::string>& parent_id,
                                                                std::string_view kind, const std::string& body,
                                                                const std::string& id, int64_t now_ms,
                                                                int64_t lamport) {
  const std::optional<DocumentKind> k = document_kind_from_wire(kind);  // before the lock
  // An unknown kind is reported as invalid_json although `kind` is a bare word, and the repository
  // isn't touched.
  if (!k) return err(DocumentsRepoError::invalid_json("unknown document kind '" + std::string(kind) + "'"));
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate,
                   [&]() { return json_of(s.repo->create(parent_id, *k, body, id, now_ms, lamport), document_json); });
  });
}

Result<std::string, DocumentsRepoError> DocumentsFacade::create_page(const std::optional<std::string>& parent_id,
                                                                     const std::string& body, const std::string& id,
                                                                     int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() {
      return json_of(s.repo->create(parent_id, DocumentKind::page, body, id, now_ms, lamport), document_json);
    });
  });
}

// Soft-deleted documents are returned too, so an empty result means that there is no row with that
// id.
Result<std::optional<std::string>, DocumentsRepoError> DocumentsFacade::get(const std::string& id) {
  return lock_.with([&](DocumentsState& s) { return json_of_optional(s.repo->get(id), document_json); });
}

// `query` lives in this frame and the lambda uses it by reference, which works because the lambda
// finishes before the method returns.
Result<std::string, DocumentsRepoError> DocumentsFacade::list(std::string_view query_json) {
  auto query = parse_document_query(query_json);  // before the lock
  if (!query) return err(DocumentsRepoError::invalid_json(query.error()));
  return lock_.with([&](DocumentsState& s) { return json_of(s.repo->list(*query), documents_json); });
}

// The lock is released on return, so another write may raise the maximum before the caller uses
// the value. Writes store the lamport they are given and don't compare it here.
Result<int64_t, DocumentsRepoError> DocumentsFacade::max_lamport() {
  return lock_.with([&](DocumentsState& s) { return lifted(s.repo->max_lamport()); });
}

Result<std::string, DocumentsRepoError> DocumentsFacade::move_node(const std::string& id,
                                                                   const std::optional<std::string>& new_parent,
                                                                   const std::optional<std::string>& position,
                                                                   int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() {
      return json_of(s.repo->move_node(id, new_parent, position, now_ms, lamport), document_json);
    });
  });
}

Result<std::string, DocumentsRepoError> DocumentsFacade::recent_edits(int64_t limit) {
  return lock_.with([&](DocumentsState& s) { return json_of(s.repo->recent_edits(limit), documents_json); });
}

// The title lasts until the next update(), which sets the title anew along with the body.
Result<std::string, DocumentsRepoError> DocumentsFacade::rename(const std::string& id, const std::string& title,
                                                                int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() { return json_of(s.repo->rename(id, title, now_ms, lamport), document_json); });
  });
}

// `after` and `before` are positions of siblings, not document ids.
Result<std::string, DocumentsRepoError> DocumentsFacade::reorder(const std::string& id,
                                                                 const std::optional<std::string>& after,
                                                                 const std::optional<std::string>& before,
                                                                 int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate,
                   [&]() { return json_of(s.repo->reorder(id, after, before, now_ms, lamport), document_json); });
  });
}

Result<std::string, DocumentsRepoError> DocumentsFacade::reparent(const std::string& id,
                                                                  const std::optional<std::string>& new_parent,
                                                                  int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() {
      // With no position given, move_node appends the document after the new parent's last live
      // child; callers who need a particular place use move_node directly.
      return json_of(s.repo->move_node(id, new_parent, std::nullopt, now_ms, lamport), document_json);
    });
  });
}

// A document restored under a parent that is still deleted is live but stays out of tree() until
// the parent is restored as well.
Result<std::string, DocumentsRepoError> DocumentsFacade::restore(const std::string& id, int64_t now_ms,
                                                                 int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() { return json_of(s.repo->restore(id, now_ms, lamport), document_json); });
  });
}

// Since live children block the deletion, a subtree has to be deleted from its leaves upwards, one
// call for each document.
Result<void, DocumentsRepoError> DocumentsFacade::soft_delete(const std::string& id, int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() { return lifted(s.repo->soft_delete(id, now_ms, lamport)); });
  });
}

// nodes_json depends on the forest being in pre-order with exact child counts, so a change to the
// repository's ordering has to be matched there.
Result<std::string, DocumentsRepoError> DocumentsFacade::tree(const std::optional<std::string>& parent_id) {
  return lock_.with([&](DocumentsState& s) { return json_of(s.repo->tree(parent_id), nodes_json); });
}

// Replaces the whole body. No expected revision is passed, so of two competing updates the one
// that runs last wins.
Result<std::string, DocumentsRepoError> DocumentsFacade::update(const std::string& id, const std::string& body,
                                                                int64_t now_ms, int64_t lamport) {
  return lock_.with([&](DocumentsState& s) {
    return in_turn(*s.gate, [&]() { return json_of(s.repo->update(id, body, now_ms, lamport), document_json); });
  });
}

}  // namespace ostrel::records
