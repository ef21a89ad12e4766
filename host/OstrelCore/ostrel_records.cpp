/*
 * Builds, describes, compares and hashes the errors of the records binding, and carries
 * TreeNodeOut trees to and from their wire form. The error factories set a kind and the fields it
 * uses, and the descriptions read the fields of that kind. what() keeps its text inside the error
 * object. The tree's reader, writer and destructor use a heap-allocated stack instead of
 * recursion, so deep nesting does not exhaust the call stack.
 */
#include "OstrelCore/ostrel_records.h"

#include <utility>

namespace ostrel::binding::records {

namespace {

// what() of an error: its description, made once.
template <class E>
const char* whatOf(const E& e, std::string& cache) noexcept {
  // what() is noexcept, so a failed allocation must end here; the literal below needs none. An
  // empty cache can mean "not made yet" because each description starts with a fixed prefix.
  try {
    if (cache.empty()) cache = e.errorDescription();
  } catch (...) {
    return "OstrelCore error";
  }
  // Points into the error object, so it is valid only while that object lives. Changing the kind
  // afterwards does not refresh the text.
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

// A size of 5000 with a limit of 4096 gives "OstrelCore.RecordsError.TooLarge(size: 5000, limit:
// 4096)".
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

// Compares just the fields the kind uses and leaves out the cached what_, so calling what() never
// changes equality.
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

// The member templates are defined in this source file, so these instantiations provide them to
// other files. A new tag needs its own line.
template class RepoError<DocumentsRepoErrorTag>;
template class RepoError<ItemsRepoErrorTag>;

SearchError SearchError::invalidScope(std::string text) { return searchError(Kind::InvalidScope, std::move(text)); }
SearchError SearchError::rowDecode(std::string text) { return searchError(Kind::RowDecode, std::move(text)); }
SearchError SearchError::invalidConfig(std::string text) { return searchError(Kind::InvalidConfig, std::move(text)); }
SearchError SearchError::backend(std::string text) { return searchError(Kind::Backend, std::move(text)); }

std::string SearchError::errorDescription() const {
  // Indexed by the number of the kind, so the names must follow the order of SearchError::Kind.
  static constexpr const char* kNames[] = {"InvalidScope", "RowDecode", "InvalidConfig", "Backend"};
  return std::string("OstrelCore.SearchError.") + kNames[static_cast<int>(kind)] + "(" + quoted(text) + ")";
}

const char* SearchError::what() const noexcept { return whatOf(*this, what_); }

std::size_t hashValue(const RecordsError& e) { return wireHash<abi::records::RecordsError>(e); }
std::size_t hashValue(const DocumentsRepoError& e) { return wireHash<abi::records::DocumentsRepoError>(e); }
std::size_t hashValue(const ItemsRepoError& e) { return wireHash<abi::records::ItemsRepoError>(e); }
std::size_t hashValue(const SearchError& e) { return wireHash<abi::records::SearchError>(e); }

// ---- Values of the record functions -------------------------------------------------------

TreeNodeOut::TreeNodeOut(std::string id, std::string title, std::vector<TreeNodeOut> children)
    : id(std::move(id)), title(std::move(title)), children(std::move(children)) {}

// Flattens the tree before it is destroyed. Each node hands its children to pending first, so its
// own destructor finds nothing to descend into, and a chain of 100,000 nodes needs no deep
// recursion.
TreeNodeOut::~TreeNodeOut() {
  std::vector<TreeNodeOut> pending = std::move(children);
  while (!pending.empty()) {
    TreeNodeOut last = std::move(pending.back());
    pending.pop_back();
    for (TreeNodeOut& child : last.children) pending.push_back(std::move(child));
    last.children.clear();
  }
}

// Leaves kind at its default, which must therefore remain InvalidJson.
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

// Two WaitingReasonRequired errors are equal whatever their text fields hold.
bool ItemError::operator==(const ItemError& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::InvalidJson) return message == other.message;
  return kind == Kind::WaitingReasonRequired || (from == other.from && to == other.to);
}

std::size_t hashValue(const ItemError& e) { return wireHash<abi::records::ItemError>(e); }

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
    // The count comes from the input, so the reservation is capped by the bytes left: a count of
    // 1,000,000 with 40 bytes remaining reserves 40 slots.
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
    // Must come before start, which pushes onto open and may move its elements, leaving top
    // dangling.
    --top.childrenLeft;
    // Only the top node's children grow, so the nodes deeper in `open` never move.
    start(top.node->children.emplace_back());
  }
  return root;
}

// Writes each node before its children, the order read expects. For a root with children A and B,
// where A holds A1, the output is root, A, A1, B.
void Wire<abi::records::TreeNodeOut>::write(Writer& w, const records::TreeNodeOut& root) {
  std::vector<const records::TreeNodeOut*> pending{&root};
  while (!pending.empty()) {
    const records::TreeNodeOut* node = pending.back();
    pending.pop_back();
    w.put<abi::String>(node->id);
    w.put<abi::String>(node->title);
    w.writeLength(node->children.size());
    // Pushed in reverse because the stack gives back the last one first.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(&*child);
  }
}

}  // namespace ostrel::binding
