// ItemsRepo: task items in the workspace database (tables items, item_tags and
// item_people of the task schema), listed and counted by an ItemQuery. Holds nothing
// but its store; every time and Lamport value is an argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/items.h"
#include "result/result.h"
#include "store/error.h"
#include "store/store.h"

namespace ostrel::records {

// A storage failure shows as "Storage error: {}", a row that does not read as an item
// as "Column error: {}".
struct ItemsError {
  enum class Kind { Storage, Column };
  Kind kind = Kind::Storage;
  std::string text;

  static ItemsError storage(const store::StoreError& e) { return {Kind::Storage, e.message()}; }
  static ItemsError column(std::string text) { return {Kind::Column, std::move(text)}; }

  std::string message() const;
  bool operator==(const ItemsError&) const = default;
};

template <class T>
using ItemsResult = Result<T, ItemsError>;

// A filter on a nullable text column: any value, NULL only, or exactly `eq`.
struct Filter {
  enum class Kind { Any, IsNull, Eq };
  Kind kind = Kind::Any;
  std::string eq;
  bool operator==(const Filter&) const = default;
};

// defer_at against now: any, not deferred past now (active), or deferred past now (scheduled).
enum class Deferral { Any, Active, Scheduled };

struct ItemQuery {
  std::optional<std::vector<ItemState>> states;  // empty: matches nothing
  Filter context_id;
  std::optional<std::vector<std::string>> context_ids;  // empty: no filter
  Filter project_id;
  std::optional<std::string> person;
  std::optional<std::string> tag;
  bool include_deleted = false;
  Deferral deferral = Deferral::Any;
  std::optional<int64_t> now;  // for the deferral filter; none counts as 0
  bool operator==(const ItemQuery&) const = default;
};

// The JSON object with the optional keys "states", "contextId", "contextIds", "projectId",
// "person", "tag", "includeDeleted", "deferral" and "now". Unknown keys are skipped; a
// repeated key, a wrong type, an unknown name, and null for "contextId", "projectId",
// "includeDeleted" or "deferral" fail with the reader's message.
Result<ItemQuery, std::string> item_query_from_json(std::string_view text);

struct TagCount {
  std::string tag;
  int64_t count = 0;
  bool operator==(const TagCount&) const = default;
};

// Compact JSON arrays: [{"tag":..,"count":..},..] and [item,..].
std::string tag_counts_to_json(const std::vector<TagCount>& counts);
std::string items_to_json(const std::vector<Item>& items);

class ItemsRepo {
 public:
  // The store must outlive the repository and carry the task schema.
  explicit ItemsRepo(store::Store& store) : store_(store) {}

  // Matching items, oldest created first, each with its tags and people.
  ItemsResult<std::vector<Item>> list(const ItemQuery& query);
  ItemsResult<uint64_t> count(const ItemQuery& query);
  // The item, deleted or not; none when no row has this id.
  ItemsResult<std::optional<Item>> get(std::string_view id);

  // Inserts the item or replaces every column but id and created_at, and rewrites its
  // tags and people exactly as given, all in one transaction. A repeated tag or person
  // fails the whole write. An absent deviceId is stored as "" and an absent lamport as 0.
  ItemsResult<void> upsert(const Item& item);
  // Writes the passed item as trash with deletedAt = updatedAt = now and the given lamport.
  ItemsResult<Item> soft_delete(const Item& item, int64_t now, int64_t lamport);
  // Writes the passed item as inbox, not deleted, with updatedAt = now and the given lamport.
  ItemsResult<Item> restore(const Item& item, int64_t now, int64_t lamport);

  // Tags of live items, most used first, then by tag.
  ItemsResult<std::vector<TagCount>> count_tags();
  // Ascending text order.
  ItemsResult<std::vector<std::string>> tags_for(std::string_view id);
  ItemsResult<std::vector<std::string>> people_for(std::string_view id);
  // The largest lamport of all rows, deleted ones included; 0 for an empty table.
  ItemsResult<int64_t> max_lamport();

 private:
  ItemsResult<Item> fill(Item item);

  store::Store& store_;
};

}  // namespace ostrel::records
