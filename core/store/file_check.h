// Whether a database file may be opened for writing: checked before anything writes to it, since
// opening for writing already changes the file (the journal mode, the vacuum).
#pragma once

#include <string>
#include <vector>

#include "store/error.h"
#include "store/schemas.h"

namespace ostrel::store {

// Succeeds when nothing is at `path` yet, or when the file passes SQLite's quick check, no schema
// of `schemas` is recorded at a newer version than its bundle knows, and the file may be written.
// Errors: Backend for a file that cannot be opened, is not a database or cannot be written;
// CorruptSchema for a failed check or an unreadable version; SchemaNewerThanApp. The file is only
// ever opened for reading.
StoreStatus check_file(const std::string& path, const std::vector<SchemaBundle>& schemas);

}  // namespace ostrel::store
