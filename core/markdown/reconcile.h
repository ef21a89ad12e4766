// The reconcile plan: what to do with each entry of a day when its day file and the
// database's copy of that day may both have changed.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "markdown/dayfile.h"
#include "markdown/rev.h"
#include "result/result.h"

namespace ostrel::markdown {

// The database side of one live entry.
struct DbDoc {
  std::string id;
  std::optional<std::string> rev;
  std::string created_at;  // RFC 3339 with zone
  bool operator==(const DbDoc&) const = default;
};

enum class ReconcileClass { inSync, ffDisk, ffDb, conflict };

// The decisions of a plan, in their wire order.
namespace item {
struct InSync {
  std::string id;
  bool operator==(const InSync&) const = default;
};
struct FfDisk {  // the file is behind: rewrite it from the database
  std::string id;
  bool operator==(const FfDisk&) const = default;
};
struct FfDb {  // the file is ahead: take its body in
  std::string id;
  std::string body;
  std::string created_at;  // the database's
  std::optional<std::string> parent_rev;
  std::string observed_rev;
  bool operator==(const FfDb&) const = default;
};
struct Create {  // an entry the database does not know
  std::optional<std::string> id;
  std::string body;
  std::optional<std::string> created_at;
  bool operator==(const Create&) const = default;
};
struct Conflict {  // both sides changed since the file's declared revision
  std::string id;
  std::optional<std::string> db_rev;
  std::optional<std::string> declared_rev;
  std::string observed_rev;
  std::string body;
  std::string created_at;  // the database's
  // The block's own "base:": what the writer that named the revision made its text from.
  std::optional<std::string> declared_base = std::nullopt;
  bool operator==(const Conflict&) const = default;
};
struct Delete {  // named by the file's tombstones
  std::string id;
  bool operator==(const Delete&) const = default;
};
struct Unparseable {  // a block with a front matter that holds no key
  std::optional<std::string> id;
  bool operator==(const Unparseable&) const = default;
};
}  // namespace item

using ReconcileItem =
    std::variant<item::InSync, item::FfDisk, item::FfDb, item::Create, item::Conflict, item::Delete, item::Unparseable>;

ReconcileClass classify(const std::optional<std::string>& declared_rev, const std::optional<std::string>& db_rev,
                        const std::string& observed_rev);

// Fails only when a database entry named by the file has a creation time without zone
// or that is not a valid instant.
Result<std::vector<ReconcileItem>, RevError> reconcile_day(const std::vector<DbDoc>& db_docs,
                                                           const ParsedDayFile& parsed);

}  // namespace ostrel::markdown
