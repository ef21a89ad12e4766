// The live entry bodies of a workspace database, read over a connection of the test's own.
#pragma once

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace nuvra::e2e {

inline QStringList databaseBodies(const QString& path) {
  sqlite3* db = nullptr;
  QStringList bodies;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT body FROM documents WHERE deleted_at IS NULL", -1, &statement, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        bodies << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return bodies;
}

}  // namespace nuvra::e2e
