/*
 * Converts sync records, envelopes and merge plans to and from JSON text. For reading, read_text
 * parses the whole text and passes it to nested readers that fill the output in place; the first
 * problem stops them and comes back as InvalidJson with the location where it was found. Record
 * keys without a field of their own travel through extra and are written out again, whereas
 * unknown envelope keys are dropped. The writers append straight to one string in a fixed key
 * order, except stable_repr, which builds a JSON object first.
 */
#include "sync/codec.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "model/json_write.h"
#include "sync/json_text.h"

namespace ostrel::sync {

namespace {

// The keys that have their own field in SyncableRecord. Only these are checked for repeats; a new
// field needs an entry here as well as a branch in read_record.
constexpr std::array<const char*, 6> kRecordKeys = {"id",       "createdAt", "updatedAt",
                                                    "deletedAt", "deviceId",  "lamport"};
// All three are required. Their order decides which missing or repeated key is reported first.
constexpr std::array<const char*, 3> kEnvelopeKeys = {"schemaId", "schemaVersion", "record"};

using Read = Result<void, std::string>;

std::string where(const std::string& location) {
  return location.empty() ? " at the top level" : " at " + location;
}

// With "missing field", "id" and an empty location this gives: missing field "id" at the top
// level.
std::string problem(std::string_view what, std::string_view key, const std::string& location) {
  std::string out(what);
  out += " \"";
  out += key;
  out += '"';
  out += where(location);
  return out;
}

// Accepts integers only, so 1.0 is refused. An unsigned value needs the range check because the
// cast would otherwise wrap: 9223372036854775807 passes, 9223372036854775808 gives nothing.
std::optional<int64_t> as_i64(const Json& v) {
  if (v.type() == Json::value_t::number_integer) return v.get<Json::number_integer_t>();
  if (v.type() == Json::value_t::number_unsigned) {
    auto u = v.get<Json::number_unsigned_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

Read read_i64(const Json& v, const char* key, const std::string& loc, int64_t& out) {
  auto n = as_i64(v);
  if (!n) return err(problem("expected a signed 64-bit integer for", key, loc));
  out = *n;
  return {};
}

// Null leaves `out` untouched, so the caller must pass an empty optional for null to mean absent.
Read read_optional_i64(const Json& v, const char* key, const std::string& loc, std::optional<int64_t>& out) {
  if (v.is_null()) return {};
  auto n = as_i64(v);
  if (!n) return err(problem("expected a signed 64-bit integer or null for", key, loc));
  out = *n;
  return {};
}

Read read_string(const Json& v, const char* key, const std::string& loc, std::string& out) {
  if (!v.is_string()) return err(problem("expected a string for", key, loc));
  out = v.get<std::string>();
  return {};
}

template <std::size_t N>
Read refuse_repeats(const ParsedJson& doc, const std::string& loc, const std::array<const char*, N>& keys) {
  // A parsed object holds one value per key, so a repeat can't be seen in it and has to be looked
  // up in the parse result by location.
  for (const char* key : keys) {
    if (doc.has_repeated(loc, key)) return err(problem("duplicate field", key, loc));
  }
  return {};
}

// Fills `out` field by field and may leave it half filled on failure. It expects a fresh record,
// since absent optional keys reset nothing.
Read read_record(const ParsedJson& doc, const Json& v, const std::string& loc, SyncableRecord& out) {
  if (!v.is_object()) return err("expected a record object" + where(loc));
  if (auto r = refuse_repeats(doc, loc, kRecordKeys); !r) return r;
  bool has_id = false, has_created = false, has_updated = false;
  for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) {
    Read r;
    if (key == "id") {
      has_id = true;
      r = read_string(value, "id", loc, out.id);
    } else if (key == "createdAt") {
      has_created = true;
      r = read_i64(value, "createdAt", loc, out.created_at);
    } else if (key == "updatedAt") {
      has_updated = true;
      r = read_i64(value, "updatedAt", loc, out.updated_at);
    } else if (key == "deletedAt") {
      r = read_optional_i64(value, "deletedAt", loc, out.deleted_at);
    } else if (key == "lamport") {
      r = read_optional_i64(value, "lamport", loc, out.lamport);
    } else if (key == "deviceId") {
      if (!value.is_null()) {
        // The string has to exist before read_string can write into it; null skips this and leaves
        // device_id empty.
        out.device_id.emplace();
        r = read_string(value, "deviceId", loc, *out.device_id);
      }
    } else {
      // Unknown keys keep their JSON value whatever its type, so they survive a read and a later
      // write.
      out.extra.emplace(key, value);
    }
    if (!r) return r;
  }
  // Presence is checked after the walk, so a bad value is reported ahead of a missing key:
  // {"createdAt":"x"} complains about the integer, not about the absent id. An absent deletedAt is
  // accepted and reads like null.
  if (!has_id) return err(problem("missing field", "id", loc));
  if (!has_created) return err(problem("missing field", "createdAt", loc));
  if (!has_updated) return err(problem("missing field", "updatedAt", loc));
  return {};
}

Read read_envelope(const ParsedJson& doc, const Json& v, const std::string& loc, RecordEnvelope& out) {
  // An envelope may also be a positional array of schemaId, schemaVersion and record. Errors in
  // the first two elements give the envelope's location, while errors in the record give that of
  // element 2.
  if (v.is_array()) {
    if (v.size() != 3) {
      return err("expected an envelope array of 3 elements, got " + std::to_string(v.size()) + where(loc));
    }
    if (auto r = read_string(v[0], "schemaId", loc, out.schema_id); !r) return r;
    if (auto r = read_i64(v[1], "schemaVersion", loc, out.schema_version); !r) return r;
    return read_record(doc, v[2], child_location(loc, std::size_t{2}), out.record);
  }
  if (!v.is_object()) return err("expected an envelope object" + where(loc));
  if (auto r = refuse_repeats(doc, loc, kEnvelopeKeys); !r) return r;
  // Must come before the lookups below: operator[] on a const Json object is undefined for a
  // missing key. Unlike in read_record, a missing key is thus reported before any value of the
  // wrong type.
  for (const char* key : kEnvelopeKeys) {
    if (!v.contains(key)) return err(problem("missing field", key, loc));
  }
  if (auto r = read_string(v["schemaId"], "schemaId", loc, out.schema_id); !r) return r;
  if (auto r = read_i64(v["schemaVersion"], "schemaVersion", loc, out.schema_version); !r) return r;
  return read_record(doc, v["record"], child_location(loc, "record"), out.record);
}

Read read_envelopes(const ParsedJson& doc, const Json& v, const std::string& loc, EnvelopeList& out) {
  if (!v.is_array()) return err("expected an array of envelopes" + where(loc));
  // Elements are created up front and filled by index, so the list keeps the order of the JSON
  // array.
  out.resize(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (auto r = read_envelope(doc, v[i], child_location(loc, i), out[i]); !r) return r;
  }
  return {};
}

Read read_envelope_lists(const ParsedJson& doc, const Json& v, std::vector<EnvelopeList>& out) {
  if (!v.is_array()) return err(std::string("expected an array of envelope arrays") + where(""));
  out.resize(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (auto r = read_envelopes(doc, v[i], child_location("", i), out[i]); !r) return r;
  }
  return {};
}

// Parses `text` and hands the whole value to `read`, turning any failure into InvalidJson.
template <class T, class ReadFn>
Result<T, MergeError> read_text(std::string_view text, ReadFn read) {
  auto parsed = parse_json(text);
  if (!parsed) return err(InvalidJson{parsed.error()});
  // Value-initialised because the readers rely on empty optionals and an empty extra. On failure
  // it is discarded, so callers never receive a partly read value.
  T out{};
  if (auto r = read(*parsed, parsed->value, out); !r) return err(InvalidJson{r.error()});
  return out;
}

// deletedAt is always written, as null when unset, while deviceId and lamport are left out when
// unset. Entries of extra follow the named fields and must not use one of their keys, or the text
// would hold a duplicate that read_record refuses.
void write_record(std::string& out, const SyncableRecord& r) {
  out += "{\"id\":";
  model::append_json_string(out, r.id);
  out += ",\"createdAt\":" + std::to_string(r.created_at);
  out += ",\"updatedAt\":" + std::to_string(r.updated_at);
  out += ",\"deletedAt\":";
  out += r.deleted_at ? std::to_string(*r.deleted_at) : "null";
  if (r.device_id) {
    out += ",\"deviceId\":";
    model::append_json_string(out, *r.device_id);
  }
  if (r.lamport) out += ",\"lamport\":" + std::to_string(*r.lamport);
  for (const auto& [key, value] : r.extra) {
    out += ',';
    model::append_json_string(out, key);
    out += ':';
    write_json(out, value);
  }
  out += '}';
}

// Always writes the object form, even for envelopes that were read from arrays.
void write_envelopes(std::string& out, const EnvelopeList& envelopes) {
  out += '[';
  for (std::size_t i = 0; i < envelopes.size(); ++i) {
    const RecordEnvelope& e = envelopes[i];
    if (i > 0) out += ',';
    out += "{\"schemaId\":";
    model::append_json_string(out, e.schema_id);
    out += ",\"schemaVersion\":" + std::to_string(e.schema_version);
    out += ",\"record\":";
    write_record(out, e.record);
    out += '}';
  }
  out += ']';
}

}  // namespace

Result<SyncableRecord, MergeError> record_from_json(std::string_view text) {
  return read_text<SyncableRecord>(text, [](const ParsedJson& doc, const Json& v, SyncableRecord& out) {
    return read_record(doc, v, "", out);
  });
}

Result<EnvelopeList, MergeError> envelopes_from_json(std::string_view text) {
  return read_text<EnvelopeList>(text, [](const ParsedJson& doc, const Json& v, EnvelopeList& out) {
    return read_envelopes(doc, v, "", out);
  });
}

Result<std::vector<EnvelopeList>, MergeError> envelope_lists_from_json(std::string_view text) {
  // read_envelope_lists already has the signature read_text calls and starts at the top level
  // itself, so no lambda is needed to supply a location.
  return read_text<std::vector<EnvelopeList>>(text, read_envelope_lists);
}

std::string record_to_json(const SyncableRecord& record) {
  std::string out;
  write_record(out, record);
  return out;
}

std::string envelopes_to_json(const EnvelopeList& envelopes) {
  std::string out;
  write_envelopes(out, envelopes);
  return out;
}

std::string plan_to_json(const ReplicaMergePlan& plan) {
  std::string out = "{\"merged\":";
  write_envelopes(out, plan.merged);
  out += ",\"toUpsert\":";
  write_envelopes(out, plan.to_upsert);
  out += '}';
  return out;
}

// Keys come out in the order of Json::object_t, with extra and named fields mixed, not in the
// order write_record uses. The two texts of one record can therefore differ and shouldn't be
// compared with each other.
std::string stable_repr(const SyncableRecord& record) {
  Json::object_t all = record.extra;
  // Assigned after copying extra, so a named field replaces an entry of extra with the same key.
  all["id"] = record.id;
  all["createdAt"] = record.created_at;
  all["updatedAt"] = record.updated_at;
  all["deletedAt"] = record.deleted_at ? Json(*record.deleted_at) : Json(nullptr);
  if (record.device_id) all["deviceId"] = *record.device_id;
  if (record.lamport) all["lamport"] = *record.lamport;
  std::string out;
  write_json(out, Json(std::move(all)));
  return out;
}

}  // namespace ostrel::sync
