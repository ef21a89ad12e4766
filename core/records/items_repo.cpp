/*
 * Stores items in SQL tables and reads them back, with tags and people in tables of their own. A
 * query arrives as JSON, becomes an ItemQuery and then a WHERE clause with bound values, which
 * listing and counting share. Rows are read by column name into an Item, after which two more
 * queries add its lists. Writes go through one upsert that replaces the row and both lists in a
 * transaction; deleting and restoring only change a copy and hand it to that upsert. Storage
 * failures and unreadable columns come back as separate kinds of error.
 */
#include "records/items_repo.h"

#include <utility>

#include "records/item_json.h"
#include "records/json_strict.h"
#include "store/render.h"

namespace ostrel::records {
namespace {

using store::Params;
using store::Row;
using store::SqlValue;

// Must name every column item_from_row reads: one left out would fail a required field but leave
// an optional one silently unset.
constexpr const char* kColumns =
    "id, body, title, state, project_id, context_id, due_at, defer_at, energy, time_estimate, "
    "waiting_on, sort_key, decided_on, starred_on, created_at, updated_at, completed_at, "
    "deleted_at, device_id, lamport";

// Twenty columns and twenty placeholders, in the order of `values` in upsert. The update part
// leaves out created_at, so an existing row keeps its first creation time whatever the new item
// says.
constexpr const char* kUpsert =
    "INSERT INTO items (id, body, title, state, project_id, context_id, due_at, defer_at, energy, "
    "time_estimate, waiting_on, sort_key, decided_on, starred_on, created_at, updated_at, "
    "completed_at, deleted_at, device_id, lamport) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET body = excluded.body, title = excluded.title, "
    "state = excluded.state, project_id = excluded.project_id, context_id = excluded.context_id, "
    "due_at = excluded.due_at, defer_at = excluded.defer_at, energy = excluded.energy, "
    "time_estimate = excluded.time_estimate, waiting_on = excluded.waiting_on, "
    "sort_key = excluded.sort_key, decided_on = excluded.decided_on, "
    "starred_on = excluded.starred_on, updated_at = excluded.updated_at, "
    "completed_at = excluded.completed_at, deleted_at = excluded.deleted_at, "
    "device_id = excluded.device_id, lamport = excluded.lamport";

template <class T>
SqlValue value_or_null(const std::optional<T>& v) {
  return v ? SqlValue(*v) : SqlValue();
}

// ---- reading a row ----

std::string column_failure(const char* name, const char* expected, const SqlValue* found) {
  return std::string("column ") + name + ": expected " + expected + ", got " + store::render_value(found);
}

// Each reader records the first failure in `problem` and leaves the field alone after it.
struct RowReader {
  // Held by reference, so the row must outlive the reader.
  const Row& row;
  // Empty means no failure so far, which lets a caller read many columns and check once at the
  // end.
  std::string problem;

  void text(const char* name, std::string& out) {
    if (!problem.empty()) return;
    const SqlValue* v = row.column(name);
    if (v != nullptr && v->as_text() != nullptr) {
      out = *v->as_text();
    } else {
      problem = column_failure(name, "TEXT", v);
    }
  }
  void integer(const char* name, int64_t& out) {
    if (!problem.empty()) return;
    const SqlValue* v = row.column(name);
    if (v != nullptr && v->as_int() != nullptr) {
      out = *v->as_int();
    } else {
      problem = column_failure(name, "INTEGER", v);
    }
  }
  // Lenient, unlike the required readers: a missing column, a NULL or a value of another type
  // leaves `out` as it was and records no problem.
  void opt_text(const char* name, std::optional<std::string>& out) const {
    const SqlValue* v = row.column(name);
    if (v != nullptr && v->as_text() != nullptr) out = *v->as_text();
  }
  void opt_int(const char* name, std::optional<int64_t>& out) const {
    const SqlValue* v = row.column(name);
    if (v != nullptr && v->as_int() != nullptr) out = *v->as_int();
  }
};

// Tags and people are left empty; the caller fills them.
ItemsResult<Item> item_from_row(const Row& row) {
  Item item;
  RowReader r{row, {}};
  std::string state;
  r.text("state", state);
  // Without this check a failed read of the column would be overwritten by a message about an
  // unknown, empty state.
  if (r.problem.empty()) {
    if (const auto s = state_from_wire(state)) {
      item.state = *s;
    } else {
      r.problem = "unknown item state " + store::quoted_form(state);
    }
  }
  if (r.problem.empty()) {
    std::optional<std::string> energy;
    r.opt_text("energy", energy);
    if (energy) {
      if (const auto e = energy_from_wire(*energy)) {
        item.energy = *e;
      } else {
        r.problem = "unknown energy " + store::quoted_form(*energy);
      }
    }
  }
  r.text("id", item.id);
  r.text("body", item.body);
  r.opt_text("title", item.title);
  r.opt_text("project_id", item.project_id);
  r.opt_text("context_id", item.context_id);
  r.opt_int("due_at", item.due_at);
  r.opt_int("defer_at", item.defer_at);
  r.opt_int("time_estimate", item.time_estimate_minutes);
  r.opt_text("sort_key", item.sort_key);
  r.opt_int("decided_on", item.decided_on);
  // The next_on field lives in the column starred_on, here and in the upsert.
  r.opt_int("starred_on", item.next_on);
  r.opt_text("waiting_on", item.waiting_on);
  r.integer("created_at", item.created_at);
  r.integer("updated_at", item.updated_at);
  r.opt_int("completed_at", item.completed_at);
  r.opt_int("deleted_at", item.deleted_at);
  r.opt_text("device_id", item.device_id);
  // Required in the table though optional in Item, so an item read from the database has it set;
  // one stored without it comes back with 0.
  int64_t lamport = 0;
  r.integer("lamport", lamport);
  if (!r.problem.empty()) return err(ItemsError::column(std::move(r.problem)));
  item.lamport = lamport;
  return item;
}

// Every row's required text column `name`, for a statement taking the item id.
ItemsResult<std::vector<std::string>> text_column(store::Store& s, const std::string& sql, std::string_view id,
                                                  const char* name) {
  // The id is the statement's one bound value. No rows give an empty list, not an error.
  auto rows = s.all(sql, {SqlValue(id)});
  if (!rows) return err(ItemsError::storage(rows.error()));
  std::vector<std::string> out;
  for (const Row& row : *rows) {
    RowReader r{row, {}};
    std::string v;
    r.text(name, v);
    if (!r.problem.empty()) return err(ItemsError::column(std::move(r.problem)));
    out.push_back(std::move(v));
  }
  return out;
}

// ---- the condition of a query ----

struct Where {
  // Either empty or starting with WHERE, so it can follow the table name directly.
  std::string clause;
  // One value for each question mark in `clause`, in the same order.
  Params params;
};

// For 3 this gives "?,?,?". For 0 it gives nothing between the brackets, so callers test for an
// empty list first.
std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

// The column name goes into the SQL text as it is, so pass only names written in the code; the
// compared value is bound instead.
void add_filter(const Filter& f, const char* column, std::vector<std::string>& conds, Params& params) {
  switch (f.kind) {
    case Filter::Kind::Any: break;
    case Filter::Kind::IsNull: conds.push_back(std::string(column) + " IS NULL"); break;
    case Filter::Kind::Eq:
      conds.push_back(std::string(column) + " = ?");
      params.emplace_back(f.eq);
      break;
  }
}

// None when the query cannot match anything (an empty state list), so nothing need run.
std::optional<Where> build_where(const ItemQuery& q) {
  // These two grow together: values are bound by position, so a condition and its values must be
  // added in the same step.
  std::vector<std::string> conds;
  Params params;
  if (!q.include_deleted) conds.emplace_back("deleted_at IS NULL");
  if (q.states) {
    // An absent list sets no limit on the state, whereas a present but empty one allows no state.
    if (q.states->empty()) return std::nullopt;
    conds.push_back("state IN (" + placeholders(q.states->size()) + ")");
    for (ItemState s : *q.states) params.emplace_back(as_wire(s));
  }
  add_filter(q.context_id, "context_id", conds, params);
  // Here an empty list counts as no filter, unlike `states`. Given together with context_id, both
  // conditions must hold.
  if (q.context_ids && !q.context_ids->empty()) {
    conds.push_back("context_id IN (" + placeholders(q.context_ids->size()) + ")");
    for (const std::string& id : *q.context_ids) params.emplace_back(id);
  }
  add_filter(q.project_id, "project_id", conds, params);
  if (q.person) {
    // A subquery instead of a join keeps one row per item, so COUNT(*) in count stays a count of
    // items.
    conds.emplace_back("id IN (SELECT item_id FROM item_people WHERE person = ?)");
    params.emplace_back(*q.person);
  }
  if (q.tag) {
    conds.emplace_back("id IN (SELECT item_id FROM item_tags WHERE tag = ?)");
    params.emplace_back(*q.tag);
  }
  if (q.deferral != Deferral::Any) {
    // An item deferred to exactly `now` is active, as in is_actionable. Scheduled needs no test
    // for NULL, because in SQL a comparison with NULL is not true and such rows drop out.
    conds.emplace_back(q.deferral == Deferral::Active ? "(defer_at IS NULL OR defer_at <= ?)" : "defer_at > ?");
    // Without a `now` the moment is 0, so Active keeps items with no deferral or one at 0 or
    // before.
    params.emplace_back(q.now.value_or(0));
  }
  Where where;
  // Conditions are joined by AND. With deleted items included and no other filter there are none,
  // and the clause stays empty.
  for (size_t i = 0; i < conds.size(); ++i) where.clause += (i == 0 ? "WHERE " : " AND ") + conds[i];
  where.params = std::move(params);
  return where;
}

// ---- reading a query ----

Result<Filter, std::string> read_filter(const Json& v, const char* key) {
  // A bare string is a keyword and not an id: to match the id "any", the query must say {"eq":
  // "any"}.
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "any") return Filter{};
    if (s == "isnull") return Filter{Filter::Kind::IsNull, {}};
    return err(std::string("invalid value for \"") + key + "\": unknown filter \"" + s + "\"");
  }
  // The size test refuses an object with further keys, so {"eq": "a", "x": 1} is an error and not
  // a filter with a part ignored.
  if (v.is_object() && v.size() == 1 && v.contains("eq")) {
    auto text = as_text(v["eq"], "eq");
    if (!text) return err(std::move(text).error());
    return Filter{Filter::Kind::Eq, std::move(*text)};
  }
  return err(std::string("invalid type for \"") + key +
             "\": expected \"any\", \"isnull\" or an object with the single key \"eq\"");
}

Result<Deferral, std::string> read_deferral(const Json& v) {
  auto s = as_text(v, "deferral");
  if (!s) return err(std::move(s).error());
  if (*s == "any") return Deferral::Any;
  if (*s == "active") return Deferral::Active;
  if (*s == "scheduled") return Deferral::Scheduled;
  return err("invalid value for \"deferral\": unknown deferral \"" + *s + "\"");
}

// Keeps absent and empty apart: a missing key or null gives no list, [] gives a list with nothing
// in it. For "states" the first means no limit and the second no match.
Result<std::optional<std::vector<std::string>>, std::string> read_opt_text_list(const Json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::optional<std::vector<std::string>>();
  auto list = read_text_list(j, key);
  if (!list) return err(std::move(list).error());
  return std::optional<std::vector<std::string>>(std::move(*list));
}

}  // namespace

std::string ItemsError::message() const {
  return (kind == Kind::Storage ? "Storage error: " : "Column error: ") + text;
}

// Keys are checked in a fixed order and the first failure is returned; keys not looked up here
// have no effect.
Result<ItemQuery, std::string> item_query_from_json(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return err(std::move(parsed).error());
  const Json& j = *parsed;
  if (!j.is_object()) return err(std::string("invalid type: expected a query object, got ") + j.type_name());

  ItemQuery q;
  auto state_names = read_opt_text_list(j, "states");
  if (!state_names) return err(std::move(state_names).error());
  if (*state_names) {
    // Created before the loop so that an empty array still leaves a list, which build_where takes
    // as matching nothing.
    q.states.emplace();
    for (const std::string& name : **state_names) {
      const auto s = state_from_wire(name);
      if (!s) return err("unknown state \"" + name + "\"");
      q.states->push_back(*s);
    }
  }
  // The pairs point into `q`, so each filter is written in place. A missing key keeps the field's
  // default, but null is an error here, since read_filter takes only a string or an object.
  for (auto [key, field] : {std::pair{"contextId", &q.context_id}, std::pair{"projectId", &q.project_id}}) {
    if (const auto it = j.find(key); it != j.end()) {
      auto f = read_filter(*it, key);
      if (!f) return err(std::move(f).error());
      *field = std::move(*f);
    }
  }
  auto context_ids = read_opt_text_list(j, "contextIds");
  if (!context_ids) return err(std::move(context_ids).error());
  q.context_ids = std::move(*context_ids);
  for (auto [key, field] : {std::pair{"person", &q.person}, std::pair{"tag", &q.tag}}) {
    auto v = read_opt_text(j, key);
    if (!v) return err(std::move(v).error());
    *field = std::move(*v);
  }
  // Null is refused here too; leave the key out to get the default.
  if (const auto it = j.find("includeDeleted"); it != j.end()) {
    if (!it->is_boolean()) {
      return err(std::string("invalid type for \"includeDeleted\": expected a boolean, got ") + it->type_name());
    }
    q.include_deleted = it->get<bool>();
  }
  if (const auto it = j.find("deferral"); it != j.end()) {
    auto d = read_deferral(*it);
    if (!d) return err(std::move(d).error());
    q.deferral = *d;
  }
  auto now = read_opt_int(j, "now");
  if (!now) return err(std::move(now).error());
  q.now = *now;
  return q;
}

std::string tag_counts_to_json(const std::vector<TagCount>& counts) {
  OrderedJson out = OrderedJson::array();
  for (const TagCount& c : counts) {
    OrderedJson o = OrderedJson::object();
    o["tag"] = c.tag;
    o["count"] = c.count;
    out.push_back(std::move(o));
  }
  return dump_compact(out);
}

// Joins the finished text of the items instead of building one tree, so each reads just as
// item_to_json writes it. No items give "[]".
std::string items_to_json(const std::vector<Item>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += item_to_json(items[i]);
  }
  return out + "]";
}

// Runs two queries for each item, so a list of 50 items takes 101 statements. The item's id must
// already be set.
ItemsResult<Item> ItemsRepo::fill(Item item) {
  auto tags = tags_for(item.id);
  if (!tags) return err(std::move(tags).error());
  auto people = people_for(item.id);
  if (!people) return err(std::move(people).error());
  item.tags = std::move(*tags);
  item.people = std::move(*people);
  return item;
}

ItemsResult<std::vector<Item>> ItemsRepo::list(const ItemQuery& query) {
  const auto where = build_where(query);
  if (!where) return std::vector<Item>();
  // The filter values are bound, and only fixed text is joined into the statement. Items with
  // equal created_at have no settled order among themselves.
  auto rows = store_.all(std::string("SELECT ") + kColumns + " FROM items " + where->clause +
                             " ORDER BY created_at ASC",
                         where->params);
  if (!rows) return err(ItemsError::storage(rows.error()));
  std::vector<Item> items;
  items.reserve(rows->size());
  for (const Row& row : *rows) {
    auto item = item_from_row(row);
    // One unreadable row fails the whole list, so a caller does not mistake a shortened list for a
    // full one.
    if (!item) return err(std::move(item).error());
    auto full = fill(std::move(*item));
    if (!full) return err(std::move(full).error());
    items.push_back(std::move(*full));
  }
  return items;
}

ItemsResult<uint64_t> ItemsRepo::count(const ItemQuery& query) {
  const auto where = build_where(query);
  if (!where) return uint64_t{0};
  // Shares build_where with list, so both select the same rows. The rows themselves are not read,
  // so one that would make list fail is still counted.
  auto row = store_.get("SELECT COUNT(*) AS n FROM items " + where->clause, where->params);
  if (!row) return err(ItemsError::storage(row.error()));
  if (!*row) return uint64_t{0};
  RowReader r{**row, {}};
  int64_t n = 0;
  r.integer("n", n);
  if (!r.problem.empty()) return err(ItemsError::column(std::move(r.problem)));
  // A negative number cast to unsigned would become a huge count, so it is held at 0.
  return n < 0 ? uint64_t{0} : static_cast<uint64_t>(n);
}

// The result tells a failure, the optional inside it a missing row. Deleted items are found too,
// as nothing here tests deleted_at.
ItemsResult<std::optional<Item>> ItemsRepo::get(std::string_view id) {
  auto row = store_.get(std::string("SELECT ") + kColumns + " FROM items WHERE id = ?", {SqlValue(id)});
  if (!row) return err(ItemsError::storage(row.error()));
  if (!*row) return std::optional<Item>();
  auto item = item_from_row(**row);
  if (!item) return err(std::move(item).error());
  auto full = fill(std::move(*item));
  if (!full) return err(std::move(full).error());
  return std::optional<Item>(std::move(*full));
}

ItemsResult<void> ItemsRepo::upsert(const Item& item) {
  // Bound by position: keep this order the same as the column list in kUpsert, or values land in
  // the wrong columns.
  const Params values = {
      SqlValue(item.id),
      SqlValue(item.body),
      value_or_null(item.title),
      SqlValue(as_wire(item.state)),
      value_or_null(item.project_id),
      value_or_null(item.context_id),
      value_or_null(item.due_at),
      value_or_null(item.defer_at),
      item.energy ? SqlValue(as_wire(*item.energy)) : SqlValue(),
      value_or_null(item.time_estimate_minutes),
      value_or_null(item.waiting_on),
      value_or_null(item.sort_key),
      value_or_null(item.decided_on),
      value_or_null(item.next_on),
      SqlValue(item.created_at),
      SqlValue(item.updated_at),
      value_or_null(item.completed_at),
      value_or_null(item.deleted_at),
      SqlValue(item.device_id.value_or("")),
      SqlValue(item.lamport.value_or(0)),
  };
  // One transaction, because the lists are deleted and then rewritten: a write stopped halfway
  // would leave the item without some of its tags or people. The first failing statement ends the
  // work and its status is returned.
  store::StoreStatus written = store_.transaction([&](store::Store& s) -> store::StoreStatus {
    if (auto r = s.run(kUpsert, values); !r) return r;
    // The given tags replace the stored ones, so one missing from item.tags is removed. Their
    // order is not stored: "b", "a" reads back as "a", "b".
    if (auto r = s.run("DELETE FROM item_tags WHERE item_id = ?", {SqlValue(item.id)}); !r) return r;
    for (const std::string& tag : item.tags) {
      if (auto r = s.run("INSERT INTO item_tags(item_id, tag) VALUES (?, ?)", {SqlValue(item.id), SqlValue(tag)}); !r)
        return r;
    }
    if (auto r = s.run("DELETE FROM item_people WHERE item_id = ?", {SqlValue(item.id)}); !r) return r;
    for (const std::string& person : item.people) {
      if (auto r = s.run("INSERT INTO item_people(item_id, person) VALUES (?, ?)",
                         {SqlValue(item.id), SqlValue(person)});
          !r)
        return r;
    }
    return {};
  });
  if (!written) return err(ItemsError::storage(written.error()));
  return {};
}

// Sets the trash state directly instead of calling transition, so an item already in the trash is
// stamped and written again. The row and its lists stay in the tables, and the caller gets the
// copy as written.
ItemsResult<Item> ItemsRepo::soft_delete(const Item& item, int64_t now, int64_t lamport) {
  Item copy = item;
  copy.state = ItemState::Trash;
  copy.deleted_at = now;
  copy.updated_at = now;
  copy.lamport = lamport;
  if (auto r = upsert(copy); !r) return err(std::move(r).error());
  return copy;
}

// The state held before the trash is not recorded, so an item comes back to the inbox whatever it
// was. The caller chooses the lamport value; it is not compared with the stored one.
ItemsResult<Item> ItemsRepo::restore(const Item& item, int64_t now, int64_t lamport) {
  Item copy = item;
  copy.state = ItemState::Inbox;
  copy.deleted_at.reset();
  copy.updated_at = now;
  copy.lamport = lamport;
  if (auto r = upsert(copy); !r) return err(std::move(r).error());
  return copy;
}

ItemsResult<std::vector<TagCount>> ItemsRepo::count_tags() {
  // Only deleted_at is tested, so done items count while a tag found on deleted items alone does
  // not appear. Tags with equal counts are sorted by name, which keeps the order stable.
  auto rows = store_.all(
      "SELECT it.tag AS tag, COUNT(*) AS count FROM item_tags it JOIN items i ON i.id = it.item_id "
      "WHERE i.deleted_at IS NULL GROUP BY it.tag ORDER BY count DESC, tag ASC");
  if (!rows) return err(ItemsError::storage(rows.error()));
  std::vector<TagCount> out;
  for (const Row& row : *rows) {
    RowReader r{row, {}};
    TagCount c;
    r.text("tag", c.tag);
    r.integer("count", c.count);
    if (!r.problem.empty()) return err(ItemsError::column(std::move(r.problem)));
    out.push_back(std::move(c));
  }
  return out;
}

ItemsResult<std::vector<std::string>> ItemsRepo::tags_for(std::string_view id) {
  return text_column(store_, "SELECT tag FROM item_tags WHERE item_id = ? ORDER BY tag", id, "tag");
}

ItemsResult<std::vector<std::string>> ItemsRepo::people_for(std::string_view id) {
  return text_column(store_, "SELECT person FROM item_people WHERE item_id = ? ORDER BY person", id, "person");
}

// Deleted items are included, so the result covers the values soft_delete wrote as well.
ItemsResult<int64_t> ItemsRepo::max_lamport() {
  auto row = store_.get("SELECT MAX(lamport) AS m FROM items");
  if (!row) return err(ItemsError::storage(row.error()));
  if (!*row) return int64_t{0};
  const SqlValue* m = (*row)->column("m");
  // MAX over an empty table still returns one row, holding NULL; the integer test turns that into
  // 0.
  return m != nullptr && m->as_int() != nullptr ? *m->as_int() : int64_t{0};
}

}  // namespace ostrel::records
