/*
 * Turns an Item into compact JSON text and back. Writing fills an ordered object key by key, so
 * the order of the assignments is the order of the keys in the text. Reading parses strictly,
 * passes the typed reads through one shared failure collector, and resolves the state and energy
 * names only once that collector holds no failure. The caller gets either a complete Item or a
 * message, not a half-filled value.
 */
#include "records/item_json.h"

#include "records/json_strict.h"

namespace ostrel::records {
std::string item_to_json(const Item& item) {
  OrderedJson j = OrderedJson::object();
  j["id"] = item.id;
  j["body"] = item.body;
  j["title"] = or_null(item.title);
  j["state"] = as_wire(item.state);
  j["projectId"] = or_null(item.project_id);
  j["contextId"] = or_null(item.context_id);
  j["dueAt"] = or_null(item.due_at);
  j["deferAt"] = or_null(item.defer_at);
  j["energy"] = item.energy ? OrderedJson(as_wire(*item.energy)) : OrderedJson(nullptr);
  j["timeEstimateMinutes"] = or_null(item.time_estimate_minutes);
  j["sortKey"] = or_null(item.sort_key);
  j["decidedOn"] = or_null(item.decided_on);
  j["nextOn"] = or_null(item.next_on);
  j["waitingOn"] = or_null(item.waiting_on);
  j["tags"] = item.tags;
  j["people"] = item.people;
  j["createdAt"] = item.created_at;
  j["updatedAt"] = item.updated_at;
  j["completedAt"] = or_null(item.completed_at);
  j["deletedAt"] = or_null(item.deleted_at);
  // The reader takes an absent key as an empty optional, so an Item without these two still reads
  // back equal.
  if (item.device_id) j["deviceId"] = *item.device_id;
  if (item.lamport) j["lamport"] = *item.lamport;
  return dump_compact(j);
}

Result<Item, std::string> item_from_json(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return err(std::move(parsed).error());
  const Json& j = *parsed;
  // Valid JSON may also be an array or a bare value, and the key lookups below need an object.
  if (!j.is_object()) return err(std::string("invalid type: expected an item object, got ") + j.type_name());

  Item item;
  FieldReads reads;
  reads.take(read_text(j, "id"), item.id);
  reads.take(read_text(j, "body"), item.body);
  reads.take(read_opt_text(j, "title"), item.title);
  // Kept as text until the reads are checked; otherwise a missing state would be reported as an
  // unknown name.
  std::string state;
  reads.take(read_text(j, "state"), state);
  reads.take(read_opt_text(j, "projectId"), item.project_id);
  reads.take(read_opt_text(j, "contextId"), item.context_id);
  reads.take(read_opt_int(j, "dueAt"), item.due_at);
  reads.take(read_opt_int(j, "deferAt"), item.defer_at);
  std::optional<std::string> energy;
  reads.take(read_opt_text(j, "energy"), energy);
  reads.take(read_opt_int(j, "timeEstimateMinutes"), item.time_estimate_minutes);
  reads.take(read_opt_text(j, "sortKey"), item.sort_key);
  reads.take(read_opt_int(j, "decidedOn"), item.decided_on);
  reads.take(read_opt_int(j, "nextOn"), item.next_on);
  reads.take(read_opt_text(j, "waitingOn"), item.waiting_on);
  reads.take(read_text_list(j, "tags"), item.tags);
  reads.take(read_text_list(j, "people"), item.people);
  reads.take(read_int(j, "createdAt"), item.created_at);
  reads.take(read_int(j, "updatedAt"), item.updated_at);
  reads.take(read_opt_int(j, "completedAt"), item.completed_at);
  reads.take(read_opt_int(j, "deletedAt"), item.deleted_at);
  reads.take(read_opt_text(j, "deviceId"), item.device_id);
  reads.take(read_opt_int(j, "lamport"), item.lamport);
  if (reads.failed()) return err(std::move(*reads.failed()));

  const auto s = state_from_wire(state);
  if (!s) return err("unknown state \"" + state + "\"");
  item.state = *s;
  // No energy is fine, but a name that is given must match exactly: "high" passes, "High" fails.
  if (energy) {
    const auto e = energy_from_wire(*energy);
    if (!e) return err("unknown energy \"" + *energy + "\"");
    item.energy = *e;
  }
  return item;
}

}  // namespace ostrel::records
