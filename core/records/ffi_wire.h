// How the records library's values cross its C interface: each declared record, enum and
// error mapped onto the core type it carries, and the six facade classes as objects.
#pragma once

#include <cstdint>

#include "ffi/call.h"
#include "markdown/reconcile.h"
#include "ostrel_records_abi.h"
#include "records/boundary_errors.h"
#include "records/facades.h"
#include "records/records_error.h"
#include "records/records_service.h"
#include "records/search_runner.h"

namespace ostrel::ffi {
namespace ra = abi::records;
namespace r = records;
using abi::Members;
using abi::RecordOf;

// In this and the records below, the member pointers are matched to the declared fields by
// position, so a new field must be added at the same place on both sides.
template <> struct Wire<ra::RecordTable>
    : RecordOf<ra::RecordTable, r::RecordTable, &r::RecordTable::table, &r::RecordTable::tags_table,
               &r::RecordTable::tags_fk_col, &r::RecordTable::max_body_chars, &r::RecordTable::kind,
               &r::RecordTable::fts_table, &r::RecordTable::revisions_table> {};
template <> struct Wire<ra::ReconcileApplied>
    : RecordOf<ra::ReconcileApplied, r::ReconcileApplied, &r::ReconcileApplied::ingested,
               &r::ReconcileApplied::created, &r::ReconcileApplied::deleted, &r::ReconcileApplied::conflicts,
               &r::ReconcileApplied::ff_disk, &r::ReconcileApplied::in_sync, &r::ReconcileApplied::skipped,
               &r::ReconcileApplied::lamports_consumed> {};
template <> struct Wire<ra::SearchHit>
    : RecordOf<ra::SearchHit, r::SearchHit, &r::SearchHit::id, &r::SearchHit::title, &r::SearchHit::snippet,
               &r::SearchHit::createdAtMs, &r::SearchHit::updatedAtMs, &r::SearchHit::score,
               &r::SearchHit::kind> {};

// The markdown library's forms, read and written here as well.
template <> struct Wire<ra::DbDoc>
    : RecordOf<ra::DbDoc, markdown::DbDoc, &markdown::DbDoc::id, &markdown::DbDoc::rev,
               &markdown::DbDoc::created_at> {};
namespace ri = markdown::item;
// One Members list per alternative, in this order: InSync, FfDisk, FfDb, Create, Conflict, Delete,
// Unparseable. FfDb, Create and Conflict carry a body and creation time, and the other four only
// an id. An alternative added to the markdown type needs its list at the matching position.
template <> struct Wire<ra::ReconcileItem>
    : abi::VariantOf<ra::ReconcileItem, markdown::ReconcileItem, Members<&ri::InSync::id>, Members<&ri::FfDisk::id>,
                     Members<&ri::FfDb::id, &ri::FfDb::body, &ri::FfDb::created_at, &ri::FfDb::parent_rev,
                             &ri::FfDb::observed_rev>,
                     Members<&ri::Create::id, &ri::Create::body, &ri::Create::created_at>,
                     Members<&ri::Conflict::id, &ri::Conflict::db_rev, &ri::Conflict::declared_rev,
                             &ri::Conflict::observed_rev, &ri::Conflict::body, &ri::Conflict::created_at>,
                     Members<&ri::Delete::id>, Members<&ri::Unparseable::id>> {};

// The core error types already carry their wire indices.
template <> struct Wire<ra::RecordsError> {
  using type = r::RecordsError;
  // There are three layouts behind the kind number. TooLarge adds size and limit as numbers, so a
  // size of 12 over a limit of 10 is written as kind, 12, 10; BodyEmpty adds nothing; the rest add
  // their text.
  static void write(Writer& w, const type& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    if (e.kind == type::Kind::TooLarge) {
      w.integer<uint32_t>(e.size);
      w.integer<uint32_t>(e.limit);
    } else if (e.kind != type::Kind::BodyEmpty) {
      w.put<abi::String>(e.text);
    }
  }
};

// For error types whose kinds all share one layout: the number, then the message, written even
// when it is empty. T must have members called kind and message.
template <class T>
struct MessageErrorWire {
  using type = T;
  static void write(Writer& w, const T& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    w.put<abi::String>(e.message);
  }
};
template <> struct Wire<ra::DocumentsRepoError> : MessageErrorWire<r::DocumentsRepoError> {};
template <> struct Wire<ra::ItemsRepoError> : MessageErrorWire<r::ItemsRepoError> {};

// The same layout as MessageErrorWire, but this type keeps its string in text, so the template
// does not fit.
template <> struct Wire<ra::SearchError> {
  using type = r::SearchError;
  static void write(Writer& w, const type& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    w.put<abi::String>(e.text);
  }
};

// The facades list no member pointers, unlike the records above, so a change to their private
// fields does not alter this mapping.
template <> struct Wire<ra::conflictfacade> : ObjectWire<r::ConflictFacade> {};
template <> struct Wire<ra::documentsfacade> : ObjectWire<r::DocumentsFacade> {};
template <> struct Wire<ra::itemsfacade> : ObjectWire<r::ItemsFacade> {};
template <> struct Wire<ra::journalsfacade> : ObjectWire<r::JournalsFacade> {};
template <> struct Wire<ra::recordsfacade> : ObjectWire<r::RecordsFacade> {};
template <> struct Wire<ra::searchfacade> : ObjectWire<r::SearchFacade> {};

}  // namespace ostrel::ffi
