// The floor of a first mount: what the disk and SQLite allow for taking a folder of day files in.
// first_mount_floor <folder> <database> reads every "*_log.md" below the folder, splits its entries
// with a plain scan (marker line, front matter, body) and inserts each entry's row and its
// full-text row, with its hashtags, into a fresh database in one transaction (WAL,
// synchronous=NORMAL). The full-text table is the app's. Prints the entries taken in.
// With a third argument "rewrite", it then rewrites every day file atomically, as a folder the app
// must bring to its own form asks: each file's text without trailing blank lines to a temporary
// file, synced and renamed over it, each folder synced once after its files.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kMarker = "<!-- nuvra:entry ";

struct Db {
  sqlite3* db = nullptr;
  sqlite3_stmt* entry = nullptr;
  sqlite3_stmt* fts = nullptr;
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

bool insert(Db& db, std::string_view id, std::string_view createdAt, std::string_view body) {
  sqlite3_bind_text(db.entry, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
  sqlite3_bind_text(db.entry, 2, createdAt.data(), static_cast<int>(createdAt.size()), SQLITE_STATIC);
  sqlite3_bind_text(db.entry, 3, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
  if (sqlite3_step(db.entry) != SQLITE_DONE || sqlite3_reset(db.entry) != SQLITE_OK) return false;
  const std::string tags = hashtags(body);
  sqlite3_bind_int64(db.fts, 1, sqlite3_last_insert_rowid(db.db));
  sqlite3_bind_text(db.fts, 2, tags.data(), static_cast<int>(tags.size()), SQLITE_STATIC);
  sqlite3_bind_text(db.fts, 3, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
  if (sqlite3_step(db.fts) != SQLITE_DONE || sqlite3_reset(db.fts) != SQLITE_OK) return false;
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
    std::string_view createdAt;
    pos += lineAt(text, pos).size() + 1;  // the opening "---"
    while (pos < text.size() && lineAt(text, pos) != "---") {
      const std::string_view line = lineAt(text, pos);
      if (line.starts_with("created_at: ")) createdAt = line.substr(12);
      pos += line.size() + 1;
    }
    pos += 4;
    const size_t next = text.find(kMarker, pos);
    size_t end = next == std::string_view::npos ? text.size() : next;
    while (end > pos && text[end - 1] == '\n') --end;
    if (pos > text.size() || !insert(db, id, createdAt, text.substr(pos, end - pos))) return false;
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

}  // namespace

int main(int argc, char** argv) {
  const bool rewriting = argc == 4 && std::string_view(argv[3]) == "rewrite";
  if (argc != 3 && !rewriting) {
    std::fprintf(stderr, "usage: %s <folder> <database> [rewrite]\n", argv[0]);
    return 2;
  }
  Db db;
  if (sqlite3_open(argv[2], &db.db) != SQLITE_OK) return 1;
  const bool made =
      exec(db.db, "PRAGMA journal_mode=WAL") && exec(db.db, "PRAGMA synchronous=NORMAL") &&
      exec(db.db, "CREATE TABLE entries (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, body TEXT NOT NULL)") &&
      exec(db.db,
           "CREATE VIRTUAL TABLE documents_fts USING fts5(title, hashtags, body, "
           "tokenize=\"unicode61 remove_diacritics 2\")") &&
      sqlite3_prepare_v2(db.db, "INSERT INTO entries (id, created_at, body) VALUES (?, ?, ?)", -1, &db.entry,
                         nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db.db, "INSERT INTO documents_fts (rowid, title, hashtags, body) VALUES (?, '', ?, ?)",
                         -1, &db.fts, nullptr) == SQLITE_OK;
  if (!made) return 1;
  const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!exec(db.db, "BEGIN") || root < 0 || !walk(db, root) || !exec(db.db, "COMMIT")) {
    std::fprintf(stderr, "cannot take %s in: %s\n", argv[1], sqlite3_errmsg(db.db));
    return 1;
  }
  sqlite3_finalize(db.entry);
  sqlite3_finalize(db.fts);
  sqlite3_close(db.db);
  if (rewriting && !rewrite(::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
    std::fprintf(stderr, "cannot rewrite %s\n", argv[1]);
    return 1;
  }
  std::printf("entries %ld\n", db.entries);
  return 0;
}
