// The floor of a first mount: what the disk and SQLite allow for taking a folder of day files in.
// first_mount_floor <folder> <database> reads every "*_log.md" below the folder, splits its entries
// with a plain scan (marker line, front matter, body) and inserts each entry's row and its
// full-text row, with its hashtags, into a fresh database in one transaction (WAL,
// synchronous=NORMAL). The full-text table is the app's. Prints the entries taken in.
// With a third argument "rewrite", it then rewrites every day file atomically, as a folder the app
// must bring to its own form asks: each file's text without trailing blank lines to a temporary
// file, synced and renamed over it, each folder synced once after its files.
// With "rows" instead, <database> is an empty database of the app's and each entry gets the rows the
// app keeps for it: its document row, its first revision, its tags and its full-text row (written
// last, as the app writes them), on a connection set up as the app's: the floor of the app's schema.
// "rows-rewrite" does both: the app's rows, then every day file rewritten.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMarker = "<!-- nuvra:entry ";

struct SearchRow {
  sqlite3_int64 rowid;
  std::string tags, body;
};

struct Db {
  sqlite3* db = nullptr;
  sqlite3_stmt* entry = nullptr;
  sqlite3_stmt* fts = nullptr;
  // The app's rows: its revision and tags beside the document, the full-text rows held to the end.
  sqlite3_stmt* revision = nullptr;
  sqlite3_stmt* tag = nullptr;
  std::vector<SearchRow> search;
  long entries = 0;
};

bool exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s: %s\n", sql, message ? message : "?");
  sqlite3_free(message);
  return false;
}

std::string_view lineAt(std::string_view text, size_t at) {
  const size_t end = text.find('\n', at);
  return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

// "#word" runs, joined by spaces, in order of appearance.
std::string hashtags(std::string_view body) {
  std::string out;
  for (size_t at = body.find('#'); at != std::string_view::npos; at = body.find('#', at + 1)) {
    size_t end = at + 1;
    while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '_')) ++end;
    if (end == at + 1 || (at > 0 && !std::isspace(static_cast<unsigned char>(body[at - 1])))) continue;
    if (!out.empty()) out += ' ';
    out.append(body.substr(at + 1, end - at - 1));
  }
  return out;
}

bool bindText(sqlite3_stmt* statement, int at, std::string_view text) {
  return sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

bool done(sqlite3_stmt* statement) { return sqlite3_step(statement) == SQLITE_DONE && sqlite3_reset(statement) == SQLITE_OK; }

bool insertFts(Db& db, sqlite3_int64 rowid, std::string_view tags, std::string_view body) {
  sqlite3_bind_int64(db.fts, 1, rowid);
  return bindText(db.fts, 2, tags) && bindText(db.fts, 3, body) && done(db.fts);
}

// "2019-03-20T08:00:00.000+00:00" as milliseconds since the epoch, the offset left out.
sqlite3_int64 epochMs(std::string_view iso) {
  std::tm parts{};
  if (iso.size() < 23 || std::sscanf(std::string(iso.substr(0, 19)).c_str(), "%d-%d-%dT%d:%d:%d", &parts.tm_year,
                                     &parts.tm_mon, &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
    return 0;
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<sqlite3_int64>(timegm(&parts)) * 1000 + std::atoi(std::string(iso.substr(20, 3)).c_str());
}

struct Block {
  std::string_view id, createdAt, rev, body;
};

bool insertRows(Db& db, const Block& block, const std::string& tags) {
  const sqlite3_int64 at = epochMs(block.createdAt);
  sqlite3_bind_int64(db.entry, 3, at);
  sqlite3_bind_int64(db.entry, 4, at);
  sqlite3_bind_int64(db.entry, 5, db.entries);
  if (!bindText(db.entry, 1, block.id) || !bindText(db.entry, 2, block.body) || !bindText(db.entry, 6, block.rev) ||
      !done(db.entry)) {
    return false;
  }
  db.search.push_back({sqlite3_last_insert_rowid(db.db), tags, std::string(block.body)});
  sqlite3_bind_int64(db.revision, 4, at);
  sqlite3_bind_int64(db.revision, 5, at);
  sqlite3_bind_int64(db.revision, 6, db.entries);
  if (!bindText(db.revision, 1, block.rev) || !bindText(db.revision, 2, block.id) ||
      !bindText(db.revision, 3, block.body) || !done(db.revision)) {
    return false;
  }
  for (size_t from = 0; from < tags.size();) {
    const size_t end = std::min(tags.find(' ', from), tags.size());
    if (!bindText(db.tag, 1, block.id) || !bindText(db.tag, 2, std::string_view(tags).substr(from, end - from)) ||
        !done(db.tag)) {
      return false;
    }
    from = end + 1;
  }
  return true;
}

bool insert(Db& db, const Block& block) {
  const std::string tags = hashtags(block.body);
  if (db.revision) {
    if (!insertRows(db, block, tags)) return false;
  } else {
    if (!bindText(db.entry, 1, block.id) || !bindText(db.entry, 2, block.createdAt) ||
        !bindText(db.entry, 3, block.body) || !done(db.entry) ||
        !insertFts(db, sqlite3_last_insert_rowid(db.db), tags, block.body)) {
      return false;
    }
  }
  ++db.entries;
  return true;
}

// Each block: the marker line, its front matter between "---" lines, then the body up to the
// blank line before the next marker.
bool takeDay(Db& db, std::string_view text) {
  size_t at = text.find(kMarker);
  while (at != std::string_view::npos) {
    const std::string_view marker = lineAt(text, at);
    const std::string_view id = marker.substr(kMarker.size(), marker.size() - kMarker.size() - 4);
    size_t pos = at + marker.size() + 1;
    Block block{id, {}, {}, {}};
    pos += lineAt(text, pos).size() + 1;  // the opening "---"
    while (pos < text.size() && lineAt(text, pos) != "---") {
      const std::string_view line = lineAt(text, pos);
      if (line.starts_with("created_at: ")) block.createdAt = line.substr(12);
      if (line.starts_with("rev: ")) block.rev = line.substr(5);
      pos += line.size() + 1;
    }
    pos += 4;
    const size_t next = text.find(kMarker, pos);
    size_t end = next == std::string_view::npos ? text.size() : next;
    while (end > pos && text[end - 1] == '\n') --end;
    if (pos > text.size()) return false;
    block.body = text.substr(pos, end - pos);
    if (!insert(db, block)) return false;
    at = next;
  }
  return true;
}

bool readFile(int dir, const char* name, std::string& out) {
  const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  out.resize(ok ? static_cast<size_t>(st.st_size) : 0);
  size_t got = 0;
  while (ok && got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    ok = n > 0;
    if (ok) got += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool walk(Db& db, int dir) {
  DIR* listing = ::fdopendir(dir);
  if (!listing) return false;
  bool ok = true;
  std::string text;
  while (const dirent* entry = ok ? ::readdir(listing) : nullptr) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ok = child >= 0 && walk(db, child);
    } else if (name.ends_with("_log.md")) {
      ok = readFile(::dirfd(listing), entry->d_name, text) && takeDay(db, text);
    }
  }
  ::closedir(listing);
  return ok;
}

// Rewrites every "*_log.md" below `dir` as described above; the folder is synced after its files.
bool rewrite(int dir) {
  DIR* listing = ::fdopendir(dir);
  if (!listing) return false;
  bool ok = true;
  bool wrote = false;
  std::string text;
  while (const dirent* entry = ok ? ::readdir(listing) : nullptr) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const int at = ::dirfd(listing);
    if (entry->d_type == DT_DIR) {
      const int child = ::openat(at, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ok = child >= 0 && rewrite(child);
    } else if (name.ends_with("_log.md") && readFile(at, entry->d_name, text)) {
      while (text.size() > 1 && text.ends_with("\n\n")) text.pop_back();
      const std::string temp = "." + std::string(name) + ".tmp";
      const int fd = ::openat(at, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
      ok = fd >= 0 && ::close(fd) == 0 && ok && ::renameat(at, temp.c_str(), at, entry->d_name) == 0;
      wrote = true;
    } else if (name.ends_with("_log.md")) {
      ok = false;
    }
  }
  if (ok && wrote) ok = ::fsync(::dirfd(listing)) == 0;
  ::closedir(listing);
  return ok;
}

bool prepare(Db& db, const char* sql, sqlite3_stmt** statement) {
  return sqlite3_prepare_v2(db.db, sql, -1, statement, nullptr) == SQLITE_OK;
}

// The floor's own two tables.
bool makeTables(Db& db) {
  return exec(db.db, "PRAGMA journal_mode=WAL") && exec(db.db, "PRAGMA synchronous=NORMAL") &&
         exec(db.db, "CREATE TABLE entries (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, body TEXT NOT NULL)") &&
         exec(db.db,
              "CREATE VIRTUAL TABLE documents_fts USING fts5(title, hashtags, body, "
              "tokenize=\"unicode61 remove_diacritics 2\")") &&
         prepare(db, "INSERT INTO entries (id, created_at, body) VALUES (?, ?, ?)", &db.entry) &&
         prepare(db, "INSERT INTO documents_fts (rowid, title, hashtags, body) VALUES (?, '', ?, ?)", &db.fts);
}

// The app's tables, on a connection as its records are written: the same settings, no triggers.
bool useAppTables(Db& db) {
  int off = 1;
  return exec(db.db,
              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
              "PRAGMA temp_store=MEMORY; PRAGMA cache_size=-65536; PRAGMA wal_autocheckpoint=8000") &&
         sqlite3_db_config(db.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &off) == SQLITE_OK && off == 0 &&
         prepare(db,
                 "INSERT INTO documents (id, body, title, created_at, updated_at, deleted_at, device_id, lamport, "
                 "rev, base, journal_id) VALUES (?1, ?2, NULL, ?3, ?4, NULL, 'floor', ?5, ?6, NULL, NULL)",
                 &db.entry) &&
         prepare(db,
                 "INSERT INTO revisions (rev, document_id, parent_rev, body, created_at, recorded_at, device_id, "
                 "lamport, origin) VALUES (?1, ?2, NULL, ?3, ?4, ?5, 'floor', ?6, 'ingest')",
                 &db.revision) &&
         prepare(db, "INSERT INTO document_tags (document_id, tag) VALUES (?, ?)", &db.tag) &&
         prepare(db, "INSERT INTO documents_fts (rowid, title, hashtags, body) VALUES (?, '', ?, ?)", &db.fts);
}

bool takeIn(Db& db, const char* folder) {
  const int root = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!exec(db.db, "BEGIN") || root < 0 || !walk(db, root)) return false;
  for (const SearchRow& row : db.search) {
    if (!insertFts(db, row.rowid, row.tags, row.body)) return false;
  }
  return exec(db.db, "COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 4 ? argv[3] : "";
  if (argc != 3 && mode != "rewrite" && mode != "rows" && mode != "rows-rewrite") {
    std::fprintf(stderr, "usage: %s <folder> <database> [rewrite|rows|rows-rewrite]\n", argv[0]);
    return 2;
  }
  const bool appRows = mode.starts_with("rows");
  Db db;
  if (sqlite3_open(argv[2], &db.db) != SQLITE_OK) return 1;
  if (!(appRows ? useAppTables(db) : makeTables(db))) return 1;
  if (!takeIn(db, argv[1])) {
    std::fprintf(stderr, "cannot take %s in: %s\n", argv[1], sqlite3_errmsg(db.db));
    return 1;
  }
  for (sqlite3_stmt* statement : {db.entry, db.fts, db.revision, db.tag}) sqlite3_finalize(statement);
  sqlite3_close(db.db);
  if (mode.ends_with("rewrite") && !rewrite(::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
    std::fprintf(stderr, "cannot rewrite %s\n", argv[1]);
    return 1;
  }
  std::printf("entries %ld\n", db.entries);
  return 0;
}
