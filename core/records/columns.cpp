/*
 * Looks up a result column by name and checks its type in one step; the required readers put the
 * value they found into the error text, while the optional ones fold a missing column, NULL and a
 * wrong type into none.
 */
#include "records/columns.h"

#include "store/render.h"

namespace ostrel::records {

Result<std::string, std::string> req_text(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_text() == nullptr) {
    return err(std::string("column ") + name + ": expected TEXT, got " + store::render_value(v));
  }
  return *v->as_text();
}

Result<int64_t, std::string> req_int(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_int() == nullptr) {
    return err(std::string("column ") + name + ": expected INTEGER, got " + store::render_value(v));
  }
  return *v->as_int();
}

std::optional<std::string> opt_text(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_text() == nullptr) return std::nullopt;
  return *v->as_text();
}

std::optional<int64_t> opt_int(const store::Row& row, const char* name) {
  const store::SqlValue* v = row.column(name);
  if (v == nullptr || v->as_int() == nullptr) return std::nullopt;
  return *v->as_int();
}

// A default-constructed SqlValue is the NULL parameter; an empty string is present, so it is still
// bound as text.
store::SqlValue text_or_null(const std::optional<std::string>& v) { return v ? store::SqlValue(*v) : store::SqlValue(); }

store::SqlValue int_or_null(const std::optional<int64_t>& v) { return v ? store::SqlValue(*v) : store::SqlValue(); }

}  // namespace ostrel::records
