/*
 * Builds the errors of the document operations, renders them as display text, and reads row
 * columns with such errors attached. An error keeps its kind and the raw parts (message or action
 * word, id, parent), and the sentence is put together only when message() is called. The required
 * column readers return Column errors that name the column and show the value found.
 */
#include "records/documents_error.h"

#include "store/render.h"

namespace ostrel::records {
namespace {

// Parts that a kind does not use stay empty. message() reads for each kind just the parts its
// factory fills, so a new kind needs both a factory and a case there.
DocumentsError make(DocumentsError::Kind kind, std::string text, std::string id = {}, std::string parent = {}) {
  DocumentsError e;
  e.kind = kind;
  e.text = std::move(text);
  e.id = std::move(id);
  e.parent = std::move(parent);
  return e;
}

// found may be null, which stands for a row without that column; the pointer goes to render_value
// as it is.
std::string expected(const char* name, const char* kind, const store::SqlValue* found) {
  return std::string("column ") + name + ": expected " + kind + ", got " + store::render_value(found);
}

}  // namespace

DocumentsError::DocumentsError(const store::StoreError& e) : kind(Kind::Storage), text(e.message()) {}

DocumentsError DocumentsError::storage(std::string text) { return make(Kind::Storage, std::move(text)); }
DocumentsError DocumentsError::column(std::string text) { return make(Kind::Column, std::move(text)); }
DocumentsError DocumentsError::not_found(std::string id) { return make(Kind::NotFound, {}, std::move(id)); }
DocumentsError DocumentsError::cycle(std::string id, std::string parent) {
  return make(Kind::Cycle, {}, std::move(id), std::move(parent));
}
// The action completes the sentence in message(): reserved_root("move", "x") reads "Cannot move
// reserved root x."
DocumentsError DocumentsError::reserved_root(std::string action, std::string id) {
  return make(Kind::ReservedRoot, std::move(action), std::move(id));
}
DocumentsError DocumentsError::has_children(std::string id) { return make(Kind::HasChildren, {}, std::move(id)); }
DocumentsError DocumentsError::invalid_input(std::string text) { return make(Kind::InvalidInput, std::move(text)); }

std::string DocumentsError::message() const {
  switch (kind) {
    case Kind::Storage:
      return "Storage error: " + text;
    case Kind::Column:
      return "Column error: " + text;
    case Kind::NotFound:
      return "Document " + id + " not found.";
    case Kind::Cycle:
      return "Cannot move " + id + " under Some(" + store::quoted_form(parent) + "): would create a cycle.";
    case Kind::ReservedRoot:
      return "Cannot " + text + " reserved root " + id + ".";
    case Kind::HasChildren:
      return "Cannot delete " + id + ": it still has children. Move or delete them first.";
    case Kind::InvalidInput:
      return "Invalid input: " + text;
  }
  // Reached only when kind holds a value outside the enum. The switch has no default, so a
  // compiler can warn when a new kind lacks a case.
  return {};
}

DocResult<std::string> text_column(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_text() == nullptr) return err(DocumentsError::column(expected(name, "TEXT", v)));
  return *v->as_text();
}

DocResult<int64_t> int_column(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_int() == nullptr) return err(DocumentsError::column(expected(name, "INTEGER", v)));
  return *v->as_int();
}

std::optional<std::string> opt_text_column(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_text() == nullptr) return std::nullopt;
  return *v->as_text();
}

std::optional<int64_t> opt_int_column(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_int() == nullptr) return std::nullopt;
  return *v->as_int();
}

}  // namespace ostrel::records
