// The C entry points of the six facades: each lifts its arguments and calls the facade's
// method or constructor of the same name. No logic of its own.
#include "records/ffi_wire.h"

// Both macros are given the library name records, which also appears in the ostrel_records_fn_
// prefix of the entry points. C linkage keeps no parameter types in a symbol, so a caller built
// for another argument list would still link. A signature below therefore has to change together
// with the interface declaration and its callers.
OSTREL_FFI_LIBRARY(records, OSTREL_RECORDS_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(records)

namespace {

using namespace ostrel::records;
using ostrel::ffi::guarded;
namespace method = ostrel::abi::records::method;
namespace ctor = ostrel::abi::records::ctor;

// The body of a method entry point: the facade's member function M.
template <auto M>
inline constexpr auto member = [](auto& self, auto&&... args) { return (self.*M)(args...); };

}  // namespace

// ---- RecordsFacade ------------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_recordsfacade_open(CoreBuffer path, CoreBuffer device_id,
                                                                    CoreBuffer table, CoreCallStatus* status) {
  // No object exists yet, so open is passed as it is, without the member wrapper and without a
  // self argument. The uint64_t returned is the handle that the RecordsFacade methods below take
  // as self; a handle from another facade has the same C type, so the compiler cannot catch a
  // mix-up.
  return guarded<ctor::recordsfacade_open>(status, &RecordsFacade::open, path, device_id, table);
}

// now_ms and lamport are supplied by the caller, here as in the create and update entries below.
// This layer reads no clock and keeps no counter. Both are int64_t, so exchanging them would
// compile.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_apply_reconcile(uint64_t self, CoreBuffer plan,
                                                                            int64_t now_ms, int64_t lamport,
                                                                            CoreBuffer journal_id,
                                                                            CoreCallStatus* status) {
  // The method tag selects the declared signature, and member turns the pointer into a callable
  // that takes the object first. Its arguments are passed on as lvalues, so a facade parameter
  // that is an rvalue reference to the lifted type would not compile. The pointer must also name a
  // single function: a second overload of apply_reconcile would leave the template argument
  // undeduced.
  return guarded<method::recordsfacade_apply_reconcile>(status, member<&RecordsFacade::apply_reconcile>, self, plan,
                                                        now_ms, lamport, journal_id);
}

// body comes before id here, while update takes id before body. Both are CoreBuffer, so the
// compiler will not notice if one order is copied to the other.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_create(uint64_t self, CoreBuffer body, CoreBuffer id,
                                                                   int64_t now_ms, int64_t lamport,
                                                                   CoreCallStatus* status) {
  return guarded<method::recordsfacade_create>(status, member<&RecordsFacade::create>, self, body, id, now_ms,
                                               lamport);
}

// Takes the arguments of create with journal_id added at the end. It needs a symbol of its own
// because functions with C linkage cannot be overloaded.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_create_in_journal(uint64_t self, CoreBuffer body,
                                                                              CoreBuffer id, int64_t now_ms,
                                                                              int64_t lamport, CoreBuffer journal_id,
                                                                              CoreCallStatus* status) {
  return guarded<method::recordsfacade_create_in_journal>(status, member<&RecordsFacade::create_in_journal>, self,
                                                          body, id, now_ms, lamport, journal_id);
}

extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_get(uint64_t self, CoreBuffer id,
                                                                CoreCallStatus* status) {
  return guarded<method::recordsfacade_get>(status, member<&RecordsFacade::get>, self, id);
}

// The whole query travels as JSON in one buffer, so a further filter can be added without changing
// this C signature.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_list(uint64_t self, CoreBuffer query_json,
                                                                 CoreCallStatus* status) {
  return guarded<method::recordsfacade_list>(status, member<&RecordsFacade::list>, self, query_json);
}

// The caller works out the limits of the day, and with them the time zone; only two millisecond
// values arrive here. They are passed on in the order start, end, with no check in this function
// that start comes first.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_list_day_docs(uint64_t self, int64_t start_ms,
                                                                          int64_t end_ms, CoreBuffer journal_id,
                                                                          CoreCallStatus* status) {
  return guarded<method::recordsfacade_list_day_docs>(status, member<&RecordsFacade::list_day_docs>, self, start_ms,
                                                      end_ms, journal_id);
}

// With no return value, status is the only channel through which the caller can learn of a
// failure. DocumentsFacade's restore differs in returning a buffer.
extern "C" void ostrel_records_fn_method_recordsfacade_restore(uint64_t self, CoreBuffer id, int64_t now_ms,
                                                              int64_t lamport, CoreCallStatus* status) {
  guarded<method::recordsfacade_restore>(status, member<&RecordsFacade::restore>, self, id, now_ms, lamport);
}

extern "C" void ostrel_records_fn_method_recordsfacade_soft_delete(uint64_t self, CoreBuffer id, int64_t now_ms,
                                                                  int64_t lamport, CoreCallStatus* status) {
  guarded<method::recordsfacade_soft_delete>(status, member<&RecordsFacade::soft_delete>, self, id, now_ms, lamport);
}

// id is first and body second, the reverse of create. The forwarded list has to keep this order to
// match RecordsFacade::update.
extern "C" CoreBuffer ostrel_records_fn_method_recordsfacade_update(uint64_t self, CoreBuffer id, CoreBuffer body,
                                                                   int64_t now_ms, int64_t lamport,
                                                                   CoreCallStatus* status) {
  return guarded<method::recordsfacade_update>(status, member<&RecordsFacade::update>, self, id, body, now_ms,
                                               lamport);
}

// ---- ConflictFacade -----------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_conflictfacade_open(CoreBuffer path, CoreCallStatus* status) {
  // Only a path is needed: unlike RecordsFacade, JournalsFacade and DocumentsFacade, this one is
  // opened without a device id.
  return guarded<ctor::conflictfacade_open>(status, &ConflictFacade::open, path);
}

// Looks up by document_id, whereas revision_body further down takes a revision. Both keys are
// plain buffers at this level, so nothing in the C types tells them apart.
extern "C" CoreBuffer ostrel_records_fn_method_conflictfacade_get(uint64_t self, CoreBuffer document_id,
                                                                 CoreCallStatus* status) {
  return guarded<method::conflictfacade_get>(status, member<&ConflictFacade::get>, self, document_id);
}

extern "C" CoreBuffer ostrel_records_fn_method_conflictfacade_list_open(uint64_t self, CoreCallStatus* status) {
  // There is nothing to lift besides the handle, so the argument pack in member is empty and the
  // method is called with no arguments.
  return guarded<method::conflictfacade_list_open>(status, member<&ConflictFacade::list_open>, self);
}

extern "C" CoreBuffer ostrel_records_fn_method_conflictfacade_list_revisions(uint64_t self, CoreBuffer document_id,
                                                                            CoreCallStatus* status) {
  return guarded<method::conflictfacade_list_revisions>(status, member<&ConflictFacade::list_revisions>, self,
                                                        document_id);
}

// The time of resolution is the caller's, and no lamport value goes with it, unlike the writing
// methods of RecordsFacade.
extern "C" void ostrel_records_fn_method_conflictfacade_mark_resolved(uint64_t self, CoreBuffer document_id,
                                                                     int64_t resolved_at_ms, CoreCallStatus* status) {
  guarded<method::conflictfacade_mark_resolved>(status, member<&ConflictFacade::mark_resolved>, self, document_id,
                                                resolved_at_ms);
}

// Four buffers in a row and then two times, all interchangeable to the compiler. The order to keep
// is document, base revision, their revision, their body, then creation before detection. Swapping
// the two revisions or the two times would go through silently.
extern "C" void ostrel_records_fn_method_conflictfacade_record(uint64_t self, CoreBuffer document_id,
                                                              CoreBuffer base_rev, CoreBuffer theirs_rev,
                                                              CoreBuffer theirs_body, int64_t created_at_ms,
                                                              int64_t detected_at_ms, CoreCallStatus* status) {
  guarded<method::conflictfacade_record>(status, member<&ConflictFacade::record>, self, document_id, base_rev,
                                         theirs_rev, theirs_body, created_at_ms, detected_at_ms);
}

// Takes the revision alone, without the document it belongs to, so a caller holding only a
// revision identifier can ask for its body.
extern "C" CoreBuffer ostrel_records_fn_method_conflictfacade_revision_body(uint64_t self, CoreBuffer rev,
                                                                           CoreCallStatus* status) {
  return guarded<method::conflictfacade_revision_body>(status, member<&ConflictFacade::revision_body>, self, rev);
}

// ---- JournalsFacade -----------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_journalsfacade_open(CoreBuffer path, CoreBuffer device_id,
                                                                     CoreCallStatus* status) {
  // The order is path and then device_id, as in the other facades that take both. The two have the
  // same C type, so a swap would show up only at run time.
  return guarded<ctor::journalsfacade_open>(status, &JournalsFacade::open, path, device_id);
}

// A count comes back as a bare uint64_t, the same C type as the handle from a constructor. It must
// not be passed on as self.
extern "C" uint64_t ostrel_records_fn_method_journalsfacade_count_entries(uint64_t self, CoreBuffer id,
                                                                         CoreCallStatus* status) {
  return guarded<method::journalsfacade_count_entries>(status, member<&JournalsFacade::count_entries>, self, id);
}

// The new journal's id is the third buffer, after the name and the mount parent. The methods that
// act on an existing journal, such as rename, put id first instead.
extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_create(uint64_t self, CoreBuffer name,
                                                                    CoreBuffer mount_parent_id, CoreBuffer id,
                                                                    int64_t now_ms, int64_t lamport,
                                                                    CoreCallStatus* status) {
  return guarded<method::journalsfacade_create>(status, member<&JournalsFacade::create>, self, name,
                                                mount_parent_id, id, now_ms, lamport);
}

// Unlike create, this is given no id, time or lamport value, so a caller has no say in them
// through this entry.
extern "C" void ostrel_records_fn_method_journalsfacade_ensure_default(uint64_t self, CoreCallStatus* status) {
  guarded<method::journalsfacade_ensure_default>(status, member<&JournalsFacade::ensure_default>, self);
}

extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_get(uint64_t self, CoreBuffer id,
                                                                 CoreCallStatus* status) {
  return guarded<method::journalsfacade_get>(status, member<&JournalsFacade::get>, self, id);
}

extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_list(uint64_t self, CoreCallStatus* status) {
  return guarded<method::journalsfacade_list>(status, member<&JournalsFacade::list>, self);
}

// The identifier precedes the new name, and both are buffers. A buffer is returned too, so the
// caller has a result to take in as well as a status to check.
extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_rename(uint64_t self, CoreBuffer id, CoreBuffer name,
                                                                    int64_t now_ms, int64_t lamport,
                                                                    CoreCallStatus* status) {
  return guarded<method::journalsfacade_rename>(status, member<&JournalsFacade::rename>, self, id, name, now_ms,
                                                lamport);
}

// reserved_mounts_json in namespace entry answers from a journal list that the caller passes as
// JSON. This method gets only the handle, so the list is the facade's concern and cannot be
// supplied here.
extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_reserved_mounts(uint64_t self, CoreCallStatus* status) {
  return guarded<method::journalsfacade_reserved_mounts>(status, member<&JournalsFacade::reserved_mounts>, self);
}

// Needs just the node's id. The free function reserved_node_owner_json takes the journals as JSON
// as well, so the two are not interchangeable for a caller.
extern "C" CoreBuffer ostrel_records_fn_method_journalsfacade_reserved_node_owner(uint64_t self, CoreBuffer id,
                                                                                 CoreCallStatus* status) {
  return guarded<method::journalsfacade_reserved_node_owner>(status, member<&JournalsFacade::reserved_node_owner>,
                                                             self, id);
}

// Soft deletion has a different result in each facade that offers it here: a uint64_t for
// journals, nothing for records and documents, and a buffer for items. Bindings cannot share one
// wrapper across them.
extern "C" uint64_t ostrel_records_fn_method_journalsfacade_soft_delete(uint64_t self, CoreBuffer id, int64_t now_ms,
                                                                       int64_t lamport, CoreCallStatus* status) {
  return guarded<method::journalsfacade_soft_delete>(status, member<&JournalsFacade::soft_delete>, self, id, now_ms,
                                                     lamport);
}

// ---- DocumentsFacade ----------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_documentsfacade_open(CoreBuffer path, CoreBuffer device_id,
                                                                      CoreCallStatus* status) {
  // Handles from this call serve the documentsfacade entries only. The path and device_id pair
  // matches JournalsFacade::open, but the ctor tag and function differ, and those two have to name
  // the same facade.
  return guarded<ctor::documentsfacade_open>(status, &DocumentsFacade::open, path, device_id);
}

extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_children(uint64_t self, CoreBuffer parent_id,
                                                                       CoreCallStatus* status) {
  return guarded<method::documentsfacade_children>(status, member<&DocumentsFacade::children>, self, parent_id);
}

// Four buffers precede the times: parent, kind, body, id. Dropping or moving one shifts the
// meaning of those after it without a type error at the C boundary.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_create(uint64_t self, CoreBuffer parent_id,
                                                                     CoreBuffer kind, CoreBuffer body, CoreBuffer id,
                                                                     int64_t now_ms, int64_t lamport,
                                                                     CoreCallStatus* status) {
  return guarded<method::documentsfacade_create>(status, member<&DocumentsFacade::create>, self, parent_id, kind,
                                                 body, id, now_ms, lamport);
}

// Has no kind argument, so body is the second buffer here but the third in create. A caller
// switching between the two has to move its arguments and not just change the name.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_create_page(uint64_t self, CoreBuffer parent_id,
                                                                          CoreBuffer body, CoreBuffer id,
                                                                          int64_t now_ms, int64_t lamport,
                                                                          CoreCallStatus* status) {
  return guarded<method::documentsfacade_create_page>(status, member<&DocumentsFacade::create_page>, self,
                                                      parent_id, body, id, now_ms, lamport);
}

extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_get(uint64_t self, CoreBuffer id,
                                                                  CoreCallStatus* status) {
  return guarded<method::documentsfacade_get>(status, member<&DocumentsFacade::get>, self, id);
}

extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_list(uint64_t self, CoreBuffer query_json,
                                                                   CoreCallStatus* status) {
  return guarded<method::documentsfacade_list>(status, member<&DocumentsFacade::list>, self, query_json);
}

// The number is returned directly, with no buffer to decode. The signature sets no value apart for
// failure, so status has to be consulted before the result is used.
extern "C" int64_t ostrel_records_fn_method_documentsfacade_max_lamport(uint64_t self, CoreCallStatus* status) {
  return guarded<method::documentsfacade_max_lamport>(status, member<&DocumentsFacade::max_lamport>, self);
}

// position is a buffer and not a numeric index, and it follows new_parent. Parent and position go
// in one call here, while reparent takes the parent alone and reorder takes neighbours.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_move_node(uint64_t self, CoreBuffer id,
                                                                        CoreBuffer new_parent, CoreBuffer position,
                                                                        int64_t now_ms, int64_t lamport,
                                                                        CoreCallStatus* status) {
  return guarded<method::documentsfacade_move_node>(status, member<&DocumentsFacade::move_node>, self, id,
                                                    new_parent, position, now_ms, lamport);
}

// limit is a signed 64-bit value, while SearchFacade's limits are unsigned and 32-bit. Zero and
// negative numbers can therefore be expressed here, and this function does not filter them.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_recent_edits(uint64_t self, int64_t limit,
                                                                           CoreCallStatus* status) {
  return guarded<method::documentsfacade_recent_edits>(status, member<&DocumentsFacade::recent_edits>, self, limit);
}

extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_rename(uint64_t self, CoreBuffer id, CoreBuffer title,
                                                                     int64_t now_ms, int64_t lamport,
                                                                     CoreCallStatus* status) {
  return guarded<method::documentsfacade_rename>(status, member<&DocumentsFacade::rename>, self, id, title, now_ms,
                                                 lamport);
}

// The neighbours are passed as after and then before. As both are buffers, reversing them would
// compile and hand the facade the opposite pair.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_reorder(uint64_t self, CoreBuffer id, CoreBuffer after,
                                                                      CoreBuffer before, int64_t now_ms,
                                                                      int64_t lamport, CoreCallStatus* status) {
  return guarded<method::documentsfacade_reorder>(status, member<&DocumentsFacade::reorder>, self, id, after, before,
                                                  now_ms, lamport);
}

// Carries no position, so a caller who needs to choose the place among the new siblings has to use
// move_node instead.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_reparent(uint64_t self, CoreBuffer id,
                                                                       CoreBuffer new_parent, int64_t now_ms,
                                                                       int64_t lamport, CoreCallStatus* status) {
  return guarded<method::documentsfacade_reparent>(status, member<&DocumentsFacade::reparent>, self, id, new_parent,
                                                   now_ms, lamport);
}

// Returns a buffer, in contrast to soft_delete just below, which returns nothing. Code that undoes
// a deletion therefore has a result to read that the deletion itself did not give.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_restore(uint64_t self, CoreBuffer id, int64_t now_ms,
                                                                      int64_t lamport, CoreCallStatus* status) {
  return guarded<method::documentsfacade_restore>(status, member<&DocumentsFacade::restore>, self, id, now_ms,
                                                  lamport);
}

extern "C" void ostrel_records_fn_method_documentsfacade_soft_delete(uint64_t self, CoreBuffer id, int64_t now_ms,
                                                                    int64_t lamport, CoreCallStatus* status) {
  guarded<method::documentsfacade_soft_delete>(status, member<&DocumentsFacade::soft_delete>, self, id, now_ms,
                                               lamport);
}

// Takes a parent_id just as children does, and both answer with a buffer. Only the method tag and
// the member pointer tell the two apart, so they must be changed together.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_tree(uint64_t self, CoreBuffer parent_id,
                                                                   CoreCallStatus* status) {
  return guarded<method::documentsfacade_tree>(status, member<&DocumentsFacade::tree>, self, parent_id);
}

// Follows the id-then-body order of RecordsFacade's update, not the order of create above, where
// body comes before id.
extern "C" CoreBuffer ostrel_records_fn_method_documentsfacade_update(uint64_t self, CoreBuffer id, CoreBuffer body,
                                                                     int64_t now_ms, int64_t lamport,
                                                                     CoreCallStatus* status) {
  return guarded<method::documentsfacade_update>(status, member<&DocumentsFacade::update>, self, id, body, now_ms,
                                                 lamport);
}

// ---- ItemsFacade --------------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_itemsfacade_open(CoreBuffer path, CoreCallStatus* status) {
  // Opened from a path alone. No device id is given, although the facade has lamport values to
  // report through max_lamport.
  return guarded<ctor::itemsfacade_open>(status, &ItemsFacade::open, path);
}

// Takes its query as JSON text, as list does, but returns a plain number rather than a buffer of
// results.
extern "C" uint64_t ostrel_records_fn_method_itemsfacade_count(uint64_t self, CoreBuffer query_json,
                                                              CoreCallStatus* status) {
  return guarded<method::itemsfacade_count>(status, member<&ItemsFacade::count>, self, query_json);
}

// Despite the shared word in its name, this returns a buffer where count returns a number, and it
// accepts no query to narrow it.
extern "C" CoreBuffer ostrel_records_fn_method_itemsfacade_count_tags(uint64_t self, CoreCallStatus* status) {
  return guarded<method::itemsfacade_count_tags>(status, member<&ItemsFacade::count_tags>, self);
}

extern "C" CoreBuffer ostrel_records_fn_method_itemsfacade_get(uint64_t self, CoreBuffer id, CoreCallStatus* status) {
  return guarded<method::itemsfacade_get>(status, member<&ItemsFacade::get>, self, id);
}

extern "C" CoreBuffer ostrel_records_fn_method_itemsfacade_list(uint64_t self, CoreBuffer query_json,
                                                               CoreCallStatus* status) {
  return guarded<method::itemsfacade_list>(status, member<&ItemsFacade::list>, self, query_json);
}

// Lamport values are signed throughout this interface: the result has the same int64_t type that
// restore and soft_delete take as their lamport argument, so it needs no conversion.
extern "C" int64_t ostrel_records_fn_method_itemsfacade_max_lamport(uint64_t self, CoreCallStatus* status) {
  return guarded<method::itemsfacade_max_lamport>(status, member<&ItemsFacade::max_lamport>, self);
}

// Expects the whole item as JSON where the restore methods of the other facades take an id. An id
// passed in its place has the same C type and would be caught only once it is read as an item.
extern "C" CoreBuffer ostrel_records_fn_method_itemsfacade_restore(uint64_t self, CoreBuffer item_json,
                                                                  int64_t now_ms, int64_t lamport,
                                                                  CoreCallStatus* status) {
  return guarded<method::itemsfacade_restore>(status, member<&ItemsFacade::restore>, self, item_json, now_ms,
                                              lamport);
}

// Works from the item's JSON like restore and returns a buffer, so the caller must already hold
// the item and not just know its id.
extern "C" CoreBuffer ostrel_records_fn_method_itemsfacade_soft_delete(uint64_t self, CoreBuffer item_json,
                                                                      int64_t now_ms, int64_t lamport,
                                                                      CoreCallStatus* status) {
  return guarded<method::itemsfacade_soft_delete>(status, member<&ItemsFacade::soft_delete>, self, item_json, now_ms,
                                                  lamport);
}

// No now_ms or lamport argument exists here, unlike in restore and soft_delete. Any such values
// the item needs have to be inside the JSON already.
extern "C" void ostrel_records_fn_method_itemsfacade_upsert(uint64_t self, CoreBuffer item_json,
                                                           CoreCallStatus* status) {
  guarded<method::itemsfacade_upsert>(status, member<&ItemsFacade::upsert>, self, item_json);
}

// ---- SearchFacade -------------------------------------------------------------------------

extern "C" uint64_t ostrel_records_fn_constructor_searchfacade_open(CoreBuffer path, CoreCallStatus* status) {
  // Like ConflictFacade and ItemsFacade, this is opened with a path only. The handle it returns is
  // the self of the four search entries that follow.
  return guarded<ctor::searchfacade_open>(status, &SearchFacade::open, path);
}

// The zone offset is signed because zones west of UTC lie behind it: five hours behind is -300
// minutes. There is no offset for paging, so limit alone bounds this call, unlike the two narrower
// searches below.
extern "C" CoreBuffer ostrel_records_fn_method_searchfacade_search_all(uint64_t self, CoreBuffer query,
                                                                      int32_t tz_offset_minutes, uint32_t limit,
                                                                      CoreCallStatus* status) {
  return guarded<method::searchfacade_search_all>(status, member<&SearchFacade::search_all>, self, query,
                                                  tz_offset_minutes, limit);
}

// kind sits between the query and the zone offset. The last two numbers are limit and then offset,
// both uint32_t: a second page of 20 is limit 20, offset 20, and the third is limit 20, offset 40.
extern "C" CoreBuffer ostrel_records_fn_method_searchfacade_search_documents(uint64_t self, CoreBuffer query,
                                                                            CoreBuffer kind,
                                                                            int32_t tz_offset_minutes,
                                                                            uint32_t limit, uint32_t offset,
                                                                            CoreCallStatus* status) {
  return guarded<method::searchfacade_search_documents>(status, member<&SearchFacade::search_documents>, self, query,
                                                        kind, tz_offset_minutes, limit, offset);
}

// The same list as search_documents without kind, so the zone offset directly follows the query.
// Limit still precedes offset.
extern "C" CoreBuffer ostrel_records_fn_method_searchfacade_search_items(uint64_t self, CoreBuffer query,
                                                                        int32_t tz_offset_minutes, uint32_t limit,
                                                                        uint32_t offset, CoreCallStatus* status) {
  return guarded<method::searchfacade_search_items>(status, member<&SearchFacade::search_items>, self, query,
                                                    tz_offset_minutes, limit, offset);
}

// prefix comes before scope, both as buffers. No zone offset or paging offset is taken, so limit
// is the only number and later suggestions cannot be fetched as a second page.
extern "C" CoreBuffer ostrel_records_fn_method_searchfacade_suggest_tags(uint64_t self, CoreBuffer prefix,
                                                                        CoreBuffer scope, uint32_t limit,
                                                                        CoreCallStatus* status) {
  return guarded<method::searchfacade_suggest_tags>(status, member<&SearchFacade::suggest_tags>, self, prefix, scope,
                                                    limit);
}
