/*
 * Builds the display text of a store error from its kind, using the two versions for a schema that
 * is too new and `text` for the other kinds.
 */
#include "store/error.h"

#include "store/render.h"

namespace ostrel::store {

std::string StoreError::message() const {
  switch (kind) {
    case Kind::SchemaNewerThanApp:
      return "File schema v" + std::to_string(file_version) + " is newer than this app (v" +
             std::to_string(app_version) + ").";
    case Kind::CorruptSchema: return "Database schema is corrupt: " + text;
    case Kind::InvalidMigrationList: return "Invalid migration list: " + text;
    case Kind::InvalidIdentifier: return "Invalid meta-table identifier: " + quoted_form(text);
    case Kind::Backend: return "Storage backend error: " + text;
  }
  // Reached only when `kind` holds a value outside the enum.
  return "Storage backend error: " + text;
}

}  // namespace ostrel::store
