// SpyJournals: a journals facade over a real one that notes every call and can refuse some, for
// tests that need the journal list's database to fail at a chosen call.
#pragma once

#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Nuvra/Model/journal_store.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra::spies {

class SpyJournals final : public JournalStore::Facade {
 public:
  explicit SpyJournals(std::shared_ptr<const JournalStore::Facade> real) : real_(std::move(real)) {}

  // The core's words for every refused call.
  static constexpr const char* kReason = "refused by the test";

  mutable QStringList calls;
  mutable std::vector<std::tuple<std::string, std::optional<std::string>, std::string, int64_t, int64_t>> creates;
  QStringList failing;                       // names of the calls to refuse, for as long as they are listed
  std::optional<std::string> createAnswer;   // given instead of the real journal
  std::optional<uint64_t> softDeleteAnswer;  // given after the real delete

  uint64_t countEntries(std::string_view id) const override {
    note("countEntries");
    return real_->countEntries(id);
  }
  std::string create(std::string_view name, const std::optional<std::string>& mountParentId, std::string_view id,
                     int64_t nowMs, int64_t lamport) const override {
    note("create");
    creates.emplace_back(name, mountParentId, id, nowMs, lamport);
    const std::string json = real_->create(name, mountParentId, id, nowMs, lamport);
    return createAnswer.value_or(json);
  }
  void ensureDefault() const override {
    note("ensureDefault");
    real_->ensureDefault();
  }
  std::optional<std::string> get(std::string_view id) const override { return real_->get(id); }
  std::string list() const override {
    note("list");
    return real_->list();
  }
  std::string rename(std::string_view id, std::string_view name, int64_t nowMs, int64_t lamport) const override {
    note("rename");
    return real_->rename(id, name, nowMs, lamport);
  }
  std::string reservedMounts() const override { return real_->reservedMounts(); }
  std::optional<std::string> reservedNodeOwner(std::string_view id) const override {
    return real_->reservedNodeOwner(id);
  }
  uint64_t softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override {
    note("softDelete");
    const uint64_t moved = real_->softDelete(id, nowMs, lamport);
    return softDeleteAnswer.value_or(moved);
  }

 private:
  void note(const char* call) const {
    calls << call;
    if (failing.contains(call)) throw ostrel::binding::records::DocumentsRepoError::store(kReason);
  }

  std::shared_ptr<const JournalStore::Facade> real_;
};

}  // namespace nuvra::spies
