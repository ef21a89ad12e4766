// Whether a database file may be opened for writing: checked before anything writes to it, since
// opening for writing already changes the file (the journal mode, the vacuum).
#pragma once

#include <string>
#include <vector>

#include "store/error.h"
#include "store/schemas.h"

namespace ostrel::store {

// Succeeds when nothing is at `path` yet, or when the file passes SQLite's quick check, holds no
// schema object or the meta table of one of `schemas`, records none of them at a newer version than its
// bundle knows, and the file and the side files SQLite keeps beside it (-wal, -shm) may be written.
// Errors: Backend for a file that cannot be opened, is not a database, holds only tables of others
// ("the file holds other tables and no schema of this app") or cannot be written (the message
// ends with the file that cannot: the database or a side file);
// CorruptSchema for a failed check or an unreadable version; SchemaNewerThanApp. The file is only
// ever opened for reading.
StoreStatus check_file(const std::string& path, const std::vector<SchemaBundle>& schemas);

}  // namespace ostrel::store
