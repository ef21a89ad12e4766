// The C entry points of ostrel_markdown: each lifts its arguments, calls the library function of
// the same name and lowers the result. No logic of its own.
#include <optional>
#include <string>
#include <string_view>

#include "ffi/call.h"
#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/page_paths.h"
#include "markdown/pagefile.h"
#include "markdown/reconcile.h"
#include "markdown/rev.h"
#include "markdown/wikilink.h"
#include "ostrel_markdown_abi.h"

namespace ostrel::ffi {
namespace a = abi::markdown;
namespace m = markdown;
using abi::Members;
using abi::RecordOf;

// The three fields are all std::string, so the type checker cannot notice two of them swapped.
// Keep the list in the order of the struct.
template <> struct Wire<a::ArchiveTombstone>
    : RecordOf<a::ArchiveTombstone, m::ArchiveTombstone, &m::ArchiveTombstone::id,
               &m::ArchiveTombstone::deleted_at, &m::ArchiveTombstone::rev> {};
// All three fields are optional, so a header value that could not be read arrives as absent, which
// a caller can tell from zero or an empty text.
template <> struct Wire<a::ParsedHeader>
    : RecordOf<a::ParsedHeader, m::ParsedHeader, &m::ParsedHeader::nuvra_archive, &m::ParsedHeader::date,
               &m::ParsedHeader::generated_at> {};
// Unlike an ArchiveBlock, a parsed block may lack its id, timestamps and rev. The malformed flag
// travels with it, so a caller can tell front matter without a single key from front matter that
// merely lacks some.
template <> struct Wire<a::ParsedBlock>
    : RecordOf<a::ParsedBlock, m::ParsedBlock, &m::ParsedBlock::id, &m::ParsedBlock::created_at,
               &m::ParsedBlock::updated_at, &m::ParsedBlock::rev, &m::ParsedBlock::base, &m::ParsedBlock::tags,
               &m::ParsedBlock::body, &m::ParsedBlock::malformed> {};
// The records it is made of are mapped above it. C++ wants an explicit specialization declared
// before the first use that would instantiate it, so new nested records belong above their
// containers.
template <> struct Wire<a::ParsedDayFile>
    : RecordOf<a::ParsedDayFile, m::ParsedDayFile, &m::ParsedDayFile::header, &m::ParsedDayFile::blocks,
               &m::ParsedDayFile::tombstones> {};
// For a block to be written, base is the one optional field; an entry without tags passes an empty
// list.
template <> struct Wire<a::ArchiveBlock>
    : RecordOf<a::ArchiveBlock, m::ArchiveBlock, &m::ArchiveBlock::id, &m::ArchiveBlock::created_at,
               &m::ArchiveBlock::updated_at, &m::ArchiveBlock::rev, &m::ArchiveBlock::base,
               &m::ArchiveBlock::tags, &m::ArchiveBlock::body> {};
template <> struct Wire<a::SerializeDayFileInput>
    : RecordOf<a::SerializeDayFileInput, m::SerializeDayFileInput, &m::SerializeDayFileInput::date,
               &m::SerializeDayFileInput::generated_at, &m::SerializeDayFileInput::blocks,
               &m::SerializeDayFileInput::tombstones> {};
template <> struct Wire<a::DbDoc>
    : RecordOf<a::DbDoc, m::DbDoc, &m::DbDoc::id, &m::DbDoc::rev, &m::DbDoc::created_at> {};
// Both numbers count Unicode scalars, not bytes or UTF-16 units. A caller whose strings are UTF-16
// has to convert them: an emoji outside the basic plane before the tag counts as one here but
// takes two units there.
template <> struct Wire<a::HashtagSpan>
    : RecordOf<a::HashtagSpan, m::HashtagSpan, &m::HashtagSpan::start, &m::HashtagSpan::len,
               &m::HashtagSpan::name> {};
template <> struct Wire<a::JournalHeading>
    : RecordOf<a::JournalHeading, m::JournalHeading, &m::JournalHeading::heading, &m::JournalHeading::rest> {};
template <> struct Wire<a::ParsedPage>
    : RecordOf<a::ParsedPage, m::ParsedPage, &m::ParsedPage::id, &m::ParsedPage::title, &m::ParsedPage::body> {};
template <> struct Wire<a::PagePathNode>
    : RecordOf<a::PagePathNode, m::PagePathNode, &m::PagePathNode::id, &m::PagePathNode::kind,
               &m::PagePathNode::parent_id, &m::PagePathNode::title> {};
template <> struct Wire<a::PagePathEntry>
    : RecordOf<a::PagePathEntry, m::PagePathEntry, &m::PagePathEntry::id, &m::PagePathEntry::path> {};
template <> struct Wire<a::PageParentEdge>
    : RecordOf<a::PageParentEdge, m::PageParentEdge, &m::PageParentEdge::id, &m::PageParentEdge::parent_id> {};
template <> struct Wire<a::WikiLink>
    : RecordOf<a::WikiLink, m::WikiLink, &m::WikiLink::id, &m::WikiLink::title> {};
template <> struct Wire<a::ReconcileClass> : abi::EnumOf<a::ReconcileClass, m::ReconcileClass> {};

namespace i = m::item;
// One Members list per outcome, seven in all. InSync, FfDisk, Delete and Unparseable carry just an
// id. FfDb, Create and Conflict also carry body and created_at, and FfDb and Conflict add the revs
// involved. A new field in one of the item structs does not cross the boundary until it is listed
// here.
template <> struct Wire<a::ReconcileItem>
    : abi::VariantOf<a::ReconcileItem, m::ReconcileItem, Members<&i::InSync::id>, Members<&i::FfDisk::id>,
                     Members<&i::FfDb::id, &i::FfDb::body, &i::FfDb::created_at, &i::FfDb::parent_rev,
                             &i::FfDb::observed_rev>,
                     Members<&i::Create::id, &i::Create::body, &i::Create::created_at>,
                     Members<&i::Conflict::id, &i::Conflict::db_rev, &i::Conflict::declared_rev,
                             &i::Conflict::observed_rev, &i::Conflict::body, &i::Conflict::created_at>,
                     Members<&i::Delete::id>, Members<&i::Unparseable::id>> {};
// Two cases told apart by kind. Both carry created_at, which is why the same list stands here
// twice.
template <> struct Wire<a::RevError>
    : abi::TaggedOf<a::RevError, m::RevError, &m::RevError::kind, Members<&m::RevError::created_at>,
                    Members<&m::RevError::created_at>> {};

}  // namespace ostrel::ffi

using namespace ostrel;
namespace fn = abi::markdown::fn;

OSTREL_FFI_LIBRARY(markdown, OSTREL_MARKDOWN_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(markdown)

namespace {
// Optional texts arrive owned; the page functions read them as views.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  // The view borrows from the optional passed in, so that optional must outlive it. An absent text
  // stays absent and an empty one stays an empty view; the two are not merged.
  if (!text) return std::nullopt;
  return std::string_view(*text);
}
}  // namespace

// The three revs share one C type, so a mix-up between declared, db and observed compiles without
// a word. The order here has to match that of markdown::classify.
extern "C" CoreBuffer ostrel_markdown_fn_func_classify(CoreBuffer declared_rev, CoreBuffer db_rev,
                                                       CoreBuffer observed_rev, CoreCallStatus* status) {
  return ffi::guarded<fn::classify>(status, markdown::classify, declared_rev, db_rev, observed_rev);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_compute_page_paths(CoreBuffer nodes, CoreBuffer reserved_root_dirs,
                                                                 CoreCallStatus* status) {
  return ffi::guarded<fn::compute_page_paths>(status, markdown::compute_page_paths, nodes, reserved_root_dirs);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_compute_rev(CoreBuffer id, CoreBuffer created_at, CoreBuffer body,
                                                          CoreCallStatus* status) {
  // The library takes one RevContent instead of three texts, so the lambda packs them in the order
  // id, created_at, body. It holds views, which are read before the lambda returns its result.
  return ffi::guarded<fn::compute_rev>(
      status,
      [](std::string_view i, std::string_view c, std::string_view b) {
        return markdown::compute_rev(markdown::RevContent{i, c, b});
      },
      id, created_at, body);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_expand_dirty_with_descendants(CoreBuffer dirty, CoreBuffer nodes,
                                                                            CoreCallStatus* status) {
  return ffi::guarded<fn::expand_dirty_with_descendants>(status, markdown::expand_dirty_with_descendants, dirty,
                                                         nodes);
}

// The lambda also settles which overload is meant: extract_hashtags exists for string_view and for
// ValidUtf8, and a template parameter cannot be deduced from a bare overloaded name. The same
// holds for extract_title, hashtag_spans and journal_heading below.
extern "C" CoreBuffer ostrel_markdown_fn_func_extract_hashtags(CoreBuffer body, CoreCallStatus* status) {
  // The boundary has checked the body: no second scan.
  return ffi::guarded<fn::extract_hashtags>(
      status, [](const ffi::Text& b) { return markdown::extract_hashtags(b.valid()); }, body);
}

// Absent unless the very first line is a "# " heading with some text: "# Plan" gives "Plan", but a
// body that opens with an empty line has no title.
extern "C" CoreBuffer ostrel_markdown_fn_func_extract_title(CoreBuffer body, CoreCallStatus* status) {
  // The boundary has checked the body: no second scan.
  return ffi::guarded<fn::extract_title>(
      status, [](const ffi::Text& b) { return markdown::extract_title(b.valid()); }, body);
}

// The answer comes back by value as an int8_t, as it does for is_hidden_page_path; the other
// functions here return a CoreBuffer.
extern "C" int8_t ostrel_markdown_fn_func_glob_match(CoreBuffer pattern, CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::glob_match>(status, markdown::glob_match, pattern, text);
}

// Repeated tags are kept here, unlike in extract_hashtags: "#a #A" gives two spans named "a", at 0
// and 3, where the other gives one name.
extern "C" CoreBuffer ostrel_markdown_fn_func_hashtag_spans(CoreBuffer body, CoreCallStatus* status) {
  // The boundary has checked the body: no second scan.
  return ffi::guarded<fn::hashtag_spans>(
      status, [](const ffi::Text& b) { return markdown::hashtag_spans(b.valid()); }, body);
}

// The patterns are passed on every call; nothing is remembered here from an earlier one.
extern "C" int8_t ostrel_markdown_fn_func_is_hidden_page_path(CoreBuffer path, CoreBuffer patterns,
                                                              CoreCallStatus* status) {
  return ffi::guarded<fn::is_hidden_page_path>(status, markdown::is_hidden_page_path, path, patterns);
}

// A body that consists of a heading line alone still gives a result, with an empty rest. Absent
// means that the first line is not a "**heading**" line.
extern "C" CoreBuffer ostrel_markdown_fn_func_journal_heading(CoreBuffer body, CoreCallStatus* status) {
  // The boundary has checked the body: no second scan.
  return ffi::guarded<fn::journal_heading>(
      status, [](const ffi::Text& b) { return markdown::journal_heading(b.valid()); }, body);
}

// The caller supplies the offset from UTC in minutes along with the instant, as it does for
// to_local_iso, so both calls need the same offset to agree on the day.
extern "C" CoreBuffer ostrel_markdown_fn_func_local_day_key(int64_t ms, int32_t offset_minutes,
                                                            CoreCallStatus* status) {
  return ffi::guarded<fn::local_day_key>(status, markdown::local_day_key, ms, offset_minutes);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_page_basename_title(CoreBuffer path, CoreCallStatus* status) {
  return ffi::guarded<fn::page_basename_title>(status, markdown::page_basename_title, path);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_page_dir_segments(CoreBuffer path, CoreCallStatus* status) {
  return ffi::guarded<fn::page_dir_segments>(status, markdown::page_dir_segments, path);
}

// Bad input is not an error here: it shows up inside the result, as absent fields or as blocks
// with malformed set, so a caller has to look at those and not just at the status.
extern "C" CoreBuffer ostrel_markdown_fn_func_parse_day_file(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_day_file>(status, markdown::parse_day_file, text);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_parse_hidden_patterns(CoreBuffer body, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_hidden_patterns>(status, markdown::parse_hidden_patterns, body);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_parse_page_file(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_page_file>(status, markdown::parse_page_file, text);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_parse_wiki_links(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_wiki_links>(status, markdown::parse_wiki_links, text);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_reconcile_day(CoreBuffer db_docs, CoreBuffer parsed,
                                                            CoreCallStatus* status) {
  return ffi::guarded<fn::reconcile_day>(status, markdown::reconcile_day, db_docs, parsed);
}

// The title arrives as an owned optional, which stays alive until the lambda returns, so the view
// made from it remains valid throughout the library call.
extern "C" CoreBuffer ostrel_markdown_fn_func_sanitize_page_segment(CoreBuffer title, CoreCallStatus* status) {
  return ffi::guarded<fn::sanitize_page_segment>(
      status, [](const std::optional<std::string>& t) { return markdown::sanitize_page_segment(view_of(t)); },
      title);
}

// Takes the whole day in one record, tombstones included, and returns the complete file text. No
// entry point here adds a block to earlier output, so a change to one entry means passing the full
// day again.
extern "C" CoreBuffer ostrel_markdown_fn_func_serialize_day_file(CoreBuffer input, CoreCallStatus* status) {
  return ffi::guarded<fn::serialize_day_file>(status, markdown::serialize_day_file, input);
}

// Just the title is optional, so it alone goes through view_of; id and body are already views. An
// absent title reaches the library as absent, not as an empty text.
extern "C" CoreBuffer ostrel_markdown_fn_func_serialize_page_file(CoreBuffer id, CoreBuffer title, CoreBuffer body,
                                                                  CoreCallStatus* status) {
  return ffi::guarded<fn::serialize_page_file>(
      status,
      [](std::string_view i, const std::optional<std::string>& t, std::string_view b) {
        return markdown::serialize_page_file(i, view_of(t), b);
      },
      id, title, body);
}

extern "C" CoreBuffer ostrel_markdown_fn_func_to_local_iso(int64_t ms, int32_t offset_minutes,
                                                           CoreCallStatus* status) {
  return ffi::guarded<fn::to_local_iso>(status, markdown::to_local_iso, ms, offset_minutes);
}
