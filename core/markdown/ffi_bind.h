// How ostrel_markdown meets its C interface: each declared record and enumeration mapped onto
// the library's own type, and the functions whose C++ form differs adapted in namespace entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/call.h"
#include "markdown/day_entries.h"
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

template <> struct Wire<a::ArchiveTombstone>
    : RecordOf<a::ArchiveTombstone, m::ArchiveTombstone, &m::ArchiveTombstone::id,
               &m::ArchiveTombstone::deleted_at, &m::ArchiveTombstone::rev> {};
template <> struct Wire<a::ParsedHeader>
    : RecordOf<a::ParsedHeader, m::ParsedHeader, &m::ParsedHeader::nuvra_archive, &m::ParsedHeader::date,
               &m::ParsedHeader::generated_at> {};
// The first five fields are optional because they come from a file that people may edit; tags and
// body are plain values, empty when there is nothing.
template <> struct Wire<a::ParsedBlock>
    : RecordOf<a::ParsedBlock, m::ParsedBlock, &m::ParsedBlock::id, &m::ParsedBlock::created_at,
               &m::ParsedBlock::updated_at, &m::ParsedBlock::rev, &m::ParsedBlock::base, &m::ParsedBlock::tags,
               &m::ParsedBlock::body, &m::ParsedBlock::malformed> {};
template <> struct Wire<a::ParsedDayFile>
    : RecordOf<a::ParsedDayFile, m::ParsedDayFile, &m::ParsedDayFile::header, &m::ParsedDayFile::blocks,
               &m::ParsedDayFile::tombstones> {};
template <> struct Wire<a::ArchiveBlock>
    : RecordOf<a::ArchiveBlock, m::ArchiveBlock, &m::ArchiveBlock::id, &m::ArchiveBlock::created_at,
               &m::ArchiveBlock::updated_at, &m::ArchiveBlock::rev, &m::ArchiveBlock::base,
               &m::ArchiveBlock::tags, &m::ArchiveBlock::body> {};
template <> struct Wire<a::SerializeDayFileInput>
    : RecordOf<a::SerializeDayFileInput, m::SerializeDayFileInput, &m::SerializeDayFileInput::date,
               &m::SerializeDayFileInput::generated_at, &m::SerializeDayFileInput::blocks,
               &m::SerializeDayFileInput::tombstones> {};
// Time is given as milliseconds with the entry's own offset, not as the finished text an
// ArchiveBlock holds, so an entry's offset may differ from that of the day.
template <> struct Wire<a::DayEntry>
    : RecordOf<a::DayEntry, m::DayEntry, &m::DayEntry::id, &m::DayEntry::created_ms, &m::DayEntry::offset_minutes,
               &m::DayEntry::body> {};
// Two instants, the day and the moment of generation, each followed by its own offset. Keep each
// pair together when changing the list.
template <> struct Wire<a::DayEntriesInput>
    : RecordOf<a::DayEntriesInput, m::DayEntriesInput, &m::DayEntriesInput::day_ms,
               &m::DayEntriesInput::day_offset_minutes, &m::DayEntriesInput::generated_ms,
               &m::DayEntriesInput::generated_offset_minutes, &m::DayEntriesInput::entries> {};
template <> struct Wire<a::DbDoc>
    : RecordOf<a::DbDoc, m::DbDoc, &m::DbDoc::id, &m::DbDoc::rev, &m::DbDoc::created_at> {};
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
// Conflict has the longest list: next to the body it holds the db, declared and observed revs and
// the declared base, so one item has both sides of the clash.
template <> struct Wire<a::ReconcileItem>
    : abi::VariantOf<a::ReconcileItem, m::ReconcileItem, Members<&i::InSync::id>, Members<&i::FfDisk::id>,
                     Members<&i::FfDb::id, &i::FfDb::body, &i::FfDb::created_at, &i::FfDb::parent_rev,
                             &i::FfDb::observed_rev>,
                     Members<&i::Create::id, &i::Create::body, &i::Create::created_at>,
                     Members<&i::Conflict::id, &i::Conflict::db_rev, &i::Conflict::declared_rev,
                             &i::Conflict::observed_rev, &i::Conflict::body, &i::Conflict::created_at,
                             &i::Conflict::declared_base>,
                     Members<&i::Delete::id>, Members<&i::Unparseable::id>> {};
// The created_at list is repeated because each of the two kinds carries that field.
template <> struct Wire<a::RevError>
    : abi::TaggedOf<a::RevError, m::RevError, &m::RevError::kind, Members<&m::RevError::created_at>,
                    Members<&m::RevError::created_at>> {};

}  // namespace ostrel::ffi

namespace ostrel::markdown::entry {

using namespace ::ostrel::markdown;

// The boundary has checked every text argument: these read it without a second scan.
inline std::vector<std::string> extract_hashtags(const ffi::Text& body) {
  return markdown::extract_hashtags(body.valid());
}
inline std::optional<std::string> extract_title(const ffi::Text& body) { return markdown::extract_title(body.valid()); }
inline std::vector<HashtagSpan> hashtag_spans(const ffi::Text& body) { return markdown::hashtag_spans(body.valid()); }
// valid() picks the ValidUtf8 overload. The heading and rest that come back are owned copies, so
// the result does not depend on the body staying alive.
inline std::optional<JournalHeading> journal_heading(const ffi::Text& body) {
  return markdown::journal_heading(body.valid());
}

// The input is as large as the day it writes: it is let go before the text is copied out.
inline std::string serialize_day_file(SerializeDayFileInput&& input) {
  // Moving into a local ties the blocks and their bodies to this function: they are freed on
  // return, once the text is built. Reading through the reference would leave them alive in the
  // caller, next to the finished text.
  const SerializeDayFileInput taken = std::move(input);
  return markdown::serialize_day_file(taken);
}

// Gives the very record that serialize_day_file takes, so the two chain from raw entries to file
// text. A named rvalue reference is itself an lvalue, hence the second std::move.
inline SerializeDayFileInput derive_day_file(DayEntriesInput&& input) {
  return markdown::derive_day_file(std::move(input));
}

// The arguments share one type, so their order in RevContent is what tells them apart. The auto
// return type passes on whatever the library returns.
inline auto compute_rev(std::string_view id, std::string_view created_at, std::string_view body) {
  return markdown::compute_rev(RevContent{id, created_at, body});
}

// Optional texts arrive owned; the page functions read them as views.
inline std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  // Keeps absent and empty distinct. The view points into `text`, so it must not outlive the
  // optional it was made from.
  if (!text) return std::nullopt;
  return std::string_view(*text);
}
// The view lasts just for the inner call, and the result is a string of its own.
inline std::string sanitize_page_segment(const std::optional<std::string>& title) {
  return markdown::sanitize_page_segment(view_of(title));
}
// The id and body pass straight through as views; the title alone needs converting, because it may
// be absent.
inline std::string serialize_page_file(std::string_view id, const std::optional<std::string>& title,
                                       std::string_view body) {
  return markdown::serialize_page_file(id, view_of(title), body);
}

}  // namespace ostrel::markdown::entry
