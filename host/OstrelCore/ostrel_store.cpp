/*
 * Builds, describes, compares and hashes store errors, and hashes the store's value types. An
 * error's kind decides which fields count: the two versions for SchemaNewerThanApp, the text for
 * the other kinds. The factories, description, equality and hash all follow that split, so a new
 * kind must be handled in each of them.
 */
#include "OstrelCore/ostrel_store.h"

#include <functional>
#include <utility>

namespace ostrel::binding::store {

namespace {

// Shared by the four kinds that carry text; the version fields keep their defaults.
StoreError withText(StoreError::Kind kind, std::string text) {
  StoreError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

// Calls chain on one running seed, so the order of the add calls is part of the hash.
class Hasher {
 public:
  template <class T>
  Hasher& add(const T& v) {
    seed_ ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
    return *this;
  }
  template <class T>
  Hasher& addAll(const std::vector<T>& items) {
    // The length goes in first, so even an empty list adds a step and the end of a list affects
    // the result.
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
    // Leaves the switch for the final return, which also gives every path a result. As an example
    // of the format, schemaNewerThanApp(9, 7) ends in SchemaNewerThanApp(fileVersion: 9,
    // appVersion: 7).
    case Kind::Backend: break;
  }
  return prefix + "Backend(" + quoted(text) + ")";
}

const char* StoreError::what() const noexcept {
  try {
    // The text is built on the first call and kept, since the returned pointer needs storage that
    // lives as long as the error. Set the fields before that call; later changes don't reach the
    // kept text.
    if (what_.empty()) what_ = errorDescription();
  } catch (...) {
    // Building the text can run out of memory, and an exception leaving a noexcept function would
    // end the process, so a fixed literal stands in.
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
  // Must pick the same fields as operator==. Two Backend errors with equal text are equal whatever
  // their versions hold, so hashing the versions too could give equal errors different hashes.
  if (e.kind == StoreError::Kind::SchemaNewerThanApp)
    h.add(e.fileVersion).add(e.appVersion);
  else
    h.add(e.text);
  return h.value();
}

}  // namespace ostrel::binding::store
