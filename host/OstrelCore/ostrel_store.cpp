#include "OstrelCore/ostrel_store.h"

#include <functional>
#include <utility>

OSTREL_DEFINE_BINDING(store, OSTREL_STORE_INTERFACE)

namespace ostrel::binding::store {

namespace {

StoreError withText(StoreError::Kind kind, std::string text) {
  StoreError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

class Hasher {
 public:
  template <class T>
  Hasher& add(const T& v) {
    seed_ ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
    return *this;
  }
  template <class T>
  Hasher& addAll(const std::vector<T>& items) {
    add(items.size());
    for (const T& item : items) add(item);
    return *this;
  }
  std::size_t value() const { return seed_; }

 private:
  std::size_t seed_ = 0;
};

}  // namespace

StoreError StoreError::schemaNewerThanApp(uint32_t fileVersion, uint32_t appVersion) {
  StoreError e;
  e.kind = Kind::SchemaNewerThanApp;
  e.fileVersion = fileVersion;
  e.appVersion = appVersion;
  return e;
}
StoreError StoreError::corruptSchema(std::string text) { return withText(Kind::CorruptSchema, std::move(text)); }
StoreError StoreError::invalidMigrationList(std::string text) {
  return withText(Kind::InvalidMigrationList, std::move(text));
}
StoreError StoreError::invalidIdentifier(std::string text) {
  return withText(Kind::InvalidIdentifier, std::move(text));
}
StoreError StoreError::backend(std::string text) { return withText(Kind::Backend, std::move(text)); }

std::string StoreError::errorDescription() const {
  const std::string prefix = "OstrelCore.StoreError.";
  switch (kind) {
    case Kind::SchemaNewerThanApp:
      return prefix + "SchemaNewerThanApp(fileVersion: " + std::to_string(fileVersion) +
             ", appVersion: " + std::to_string(appVersion) + ")";
    case Kind::CorruptSchema: return prefix + "CorruptSchema(" + quoted(text) + ")";
    case Kind::InvalidMigrationList: return prefix + "InvalidMigrationList(" + quoted(text) + ")";
    case Kind::InvalidIdentifier: return prefix + "InvalidIdentifier(" + quoted(text) + ")";
    case Kind::Backend: break;
  }
  return prefix + "Backend(" + quoted(text) + ")";
}

const char* StoreError::what() const noexcept {
  try {
    if (what_.empty()) what_ = errorDescription();
  } catch (...) {
    return "OstrelCore.StoreError";
  }
  return what_.c_str();
}

bool StoreError::operator==(const StoreError& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::SchemaNewerThanApp) return fileVersion == other.fileVersion && appVersion == other.appVersion;
  return text == other.text;
}

std::size_t hashValue(const Migration& m) { return Hasher().add(m.version).addAll(m.statements).value(); }
std::size_t hashValue(const RecentDoc& d) {
  return Hasher().add(d.id).add(d.title).add(d.lastOpenedMs).addAll(d.handle).value();
}
std::size_t hashValue(const SchemaBundle& b) {
  return Hasher().add(b.metaTable).add(b.schemaVersion).addAll(b.migrations).value();
}
std::size_t hashValue(const StoreError& e) {
  Hasher h;
  h.add(e.kind);
  if (e.kind == StoreError::Kind::SchemaNewerThanApp)
    h.add(e.fileVersion).add(e.appVersion);
  else
    h.add(e.text);
  return h.value();
}

namespace fn = abi::store::fn;
namespace method = abi::store::method;
namespace ctor = abi::store::ctor;

std::shared_ptr<SqliteDb> SqliteDb::open(std::string_view path) { return call<ctor::sqlitedb_open>(path); }
std::shared_ptr<SqliteDb> SqliteDb::openInMemory() { return call<ctor::sqlitedb_open_in_memory>(); }
std::string SqliteDb::allJson(std::string_view sql, std::string_view paramsJson) const {
  return callMethod<method::sqlitedb_all_json>(*this, sql, paramsJson);
}
void SqliteDb::runMigrations(const std::vector<Migration>& migrations, std::string_view metaTable) const {
  callMethod<method::sqlitedb_run_migrations>(*this, migrations, metaTable);
}
uint32_t SqliteDb::schemaVersion(std::string_view metaTable) const {
  return callMethod<method::sqlitedb_schema_version>(*this, metaTable);
}

std::shared_ptr<EditDb> EditDb::open(std::string_view path) { return call<ctor::editdb_open>(path); }
std::optional<std::string> EditDb::getSetting(std::string_view key) const {
  return callMethod<method::editdb_get_setting>(*this, key);
}
std::vector<RecentDoc> EditDb::listRecents(uint32_t limit) const {
  return callMethod<method::editdb_list_recents>(*this, limit);
}
void EditDb::removeRecent(std::string_view id) const { callMethod<method::editdb_remove_recent>(*this, id); }
void EditDb::setSetting(std::string_view key, std::string_view value) const {
  callMethod<method::editdb_set_setting>(*this, key, value);
}
void EditDb::touchRecent(const RecentDoc& doc) const { callMethod<method::editdb_touch_recent>(*this, doc); }

void openAndRunMigrations(std::string_view path, const std::vector<Migration>& migrations,
                          std::string_view metaTable) {
  call<fn::open_and_run_migrations>(path, migrations, metaTable);
}

void checkFile(std::string_view path, const std::vector<SchemaBundle>& schemas) {
  call<fn::check_file>(path, schemas);
}

SchemaBundle schemaBundle(AppSchema app) { return call<fn::schema_bundle>(app); }

void ensureStoreInitialized() { ensureInitialized(bindingOf<abi::store::Library>()); }

}  // namespace ostrel::binding::store
