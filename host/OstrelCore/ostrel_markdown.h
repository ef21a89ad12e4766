// Host binding of ostrel_markdown: the markdown library's text functions over day files,
// revision ids, reconcile plans, local day keys, derived facts, page files, page paths and
// wiki links. Every function but computeRev and reconcileDay cannot fail: a failure inside the
// core stops the process. Texts from the core carry U+FFFD for ill-formed UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "OstrelCore/call.h"
#include "ostrel_markdown_abi.h"

namespace ostrel::binding::markdown {

// Shared by ParsedDayFile and SerializeDayFileInput, so tombstones read from a file can be passed
// on for writing without conversion.
struct ArchiveTombstone {
  std::string id;
  std::string deletedAt;
  std::string rev;
  bool operator==(const ArchiveTombstone&) const = default;
};

struct ParsedHeader {
  // Present with the value 0 is not the same as absent; test has_value() rather than the number.
  std::optional<uint32_t> nuvraArchive;
  std::optional<std::string> date;
  std::optional<std::string> generatedAt;
  bool operator==(const ParsedHeader&) const = default;
};

// A block as it was found, so every field that ArchiveBlock requires as text, apart from body, may
// be missing here. Code turning one into an ArchiveBlock must supply id, createdAt, updatedAt and
// rev itself.
struct ParsedBlock {
  std::optional<std::string> id;
  std::optional<std::string> createdAt;
  std::optional<std::string> updatedAt;
  std::optional<std::string> rev;
  std::optional<std::string> base;
  std::vector<std::string> tags;
  std::string body;
  // Trouble in a block is reported through this flag, not by an exception, and a flagged block
  // still sits in the list beside the others. Callers have to look at it before using the fields.
  bool malformed = false;
  bool operator==(const ParsedBlock&) const = default;
};

// Equality and hash follow the order of the vectors, so the same blocks in another order make a
// different value.
struct ParsedDayFile {
  ParsedHeader header;
  std::vector<ParsedBlock> blocks;
  std::vector<ArchiveTombstone> tombstones;
  bool operator==(const ParsedDayFile&) const = default;
};

// Only base may be absent; an empty id or rev is still a present value as far as this type is
// concerned.
struct ArchiveBlock {
  std::string id;
  std::string createdAt;
  std::string updatedAt;
  std::string rev;
  std::optional<std::string> base;
  std::vector<std::string> tags;
  std::string body;
  bool operator==(const ArchiveBlock&) const = default;
};

// Not the mirror image of ParsedDayFile: date and generatedAt are required and nuvraArchive has no
// place here. Writing back a parsed file means choosing values for absent header fields.
struct SerializeDayFileInput {
  std::string date;
  std::string generatedAt;
  std::vector<ArchiveBlock> blocks;
  std::vector<ArchiveTombstone> tombstones;
  bool operator==(const SerializeDayFileInput&) const = default;
};

struct DbDoc {
  std::string id;
  std::optional<std::string> rev;
  std::string createdAt;
  bool operator==(const DbDoc&) const = default;
};

// Offsets do not index the UTF-8 string directly. The emoji U+1F600 before a tag moves start by 1,
// but takes four bytes in UTF-8 and two units in UTF-16.
struct HashtagSpan {
  uint32_t start = 0;  // in Unicode scalar values
  uint32_t len = 0;
  std::string name;
  bool operator==(const HashtagSpan&) const = default;
};

struct JournalHeading {
  std::string heading;
  std::string rest;
  bool operator==(const JournalHeading&) const = default;
};

struct ParsedPage {
  std::string id;
  // Absent differs from an empty title, in comparison as well as in the hash.
  std::optional<std::string> title;
  std::string body;
  bool operator==(const ParsedPage&) const = default;
};

// Nodes form a flat list linked by parentId, not a nested tree. The type accepts any parentId,
// including one that names no listed node, and kind is free text that the compiler cannot check
// against a set of cases.
struct PagePathNode {
  std::string id;
  std::string kind;
  std::optional<std::string> parentId;
  std::optional<std::string> title;
  bool operator==(const PagePathNode&) const = default;
};

struct PagePathEntry {
  std::string id;
  std::string path;
  bool operator==(const PagePathEntry&) const = default;
};

// The same id and parentId link as in PagePathNode, without the kind and title.
struct PageParentEdge {
  std::string id;
  std::optional<std::string> parentId;
  bool operator==(const PageParentEdge&) const = default;
};

struct WikiLink {
  std::string id;
  std::string title;
  bool operator==(const WikiLink&) const = default;
};

// Has four classes, while ReconcileItem has seven cases: creation, deletion and unparseable blocks
// appear only there. The two cannot be converted by index.
enum class ReconcileClass { inSync, ffDisk, ffDb, conflict };

// The decisions of a reconcile plan, one struct per case in wire order.
namespace item {
// InSync, FfDisk and Delete all hold just an id. The decision lies in which type the variant
// holds, so copying the id alone loses it.
struct InSync {
  std::string id;
  bool operator==(const InSync&) const = default;
};
struct FfDisk {
  std::string id;
  bool operator==(const FfDisk&) const = default;
};
// Unlike FfDisk, this carries the body and created-at text along with the revisions, so it can be
// applied without looking the block up again.
struct FfDb {
  std::string id;
  std::string body;
  std::string createdAt;
  std::optional<std::string> parentRev;
  std::string observedRev;
  bool operator==(const FfDb&) const = default;
};
// Both id and createdAt may be absent, so whoever applies a creation must be ready to provide
// them.
struct Create {
  std::optional<std::string> id;
  std::string body;
  std::optional<std::string> createdAt;
  bool operator==(const Create&) const = default;
};
// Keeps three revisions apart. Only observedRev is certain to be present; compare dbRev and
// declaredRev as optionals, since an absent one is not an empty string.
struct Conflict {
  std::string id;
  std::optional<std::string> dbRev;
  std::optional<std::string> declaredRev;
  std::string observedRev;
  std::string body;
  std::string createdAt;
  bool operator==(const Conflict&) const = default;
};
struct Delete {
  std::string id;
  bool operator==(const Delete&) const = default;
};
// Even the id may be missing, so this case cannot always be traced to a known block.
struct Unparseable {
  std::optional<std::string> id;
  bool operator==(const Unparseable&) const = default;
};
}  // namespace item

using ReconcileItem = std::variant<item::InSync, item::FfDisk, item::FfDb, item::Create, item::Conflict,
                                   item::Delete, item::Unparseable>;

// Thrown by computeRev and reconcileDay: the refused created-at text and why.
struct RevError {
  // Both cases carry the same createdAt, so one struct with a kind serves for both. It does not
  // derive from std::exception: a handler for that type will not catch it, and callers must name
  // RevError.
  enum class Kind { MissingTimezone, InvalidInstant };
  Kind kind = Kind::MissingTimezone;
  std::string createdAt;
  bool operator==(const RevError&) const = default;
  // The value itself, e.g. RevError.MissingTimezone(createdAt: "2024-05-01T10:00:00").
  std::string description() const;
};

}  // namespace ostrel::binding::markdown

#include "OstrelCore/ostrel_markdown_calls.h"

namespace ostrel::binding {
namespace mh = ::ostrel::binding::markdown;
namespace ma = ::ostrel::abi::markdown;
using abi::Members;
using abi::RecordOf;

// The member pointers set the wire order. All three fields are strings, so exchanging deletedAt
// and rev would compile and quietly swap their contents.
template <> struct Wire<ma::ArchiveTombstone>
    : RecordOf<ma::ArchiveTombstone, mh::ArchiveTombstone, &mh::ArchiveTombstone::id,
               &mh::ArchiveTombstone::deletedAt, &mh::ArchiveTombstone::rev> {};
template <> struct Wire<ma::ParsedHeader>
    : RecordOf<ma::ParsedHeader, mh::ParsedHeader, &mh::ParsedHeader::nuvraArchive, &mh::ParsedHeader::date,
               &mh::ParsedHeader::generatedAt> {};
// Five optional strings stand side by side here, so a new or moved field must be checked against
// the core's record by hand.
template <> struct Wire<ma::ParsedBlock>
    : RecordOf<ma::ParsedBlock, mh::ParsedBlock, &mh::ParsedBlock::id, &mh::ParsedBlock::createdAt,
               &mh::ParsedBlock::updatedAt, &mh::ParsedBlock::rev, &mh::ParsedBlock::base, &mh::ParsedBlock::tags,
               &mh::ParsedBlock::body, &mh::ParsedBlock::malformed> {};
// The header, blocks and tombstones are records themselves and need their own Wire
// specialisations, as given in this group.
template <> struct Wire<ma::ParsedDayFile>
    : RecordOf<ma::ParsedDayFile, mh::ParsedDayFile, &mh::ParsedDayFile::header, &mh::ParsedDayFile::blocks,
               &mh::ParsedDayFile::tombstones> {};
template <> struct Wire<ma::ArchiveBlock>
    : RecordOf<ma::ArchiveBlock, mh::ArchiveBlock, &mh::ArchiveBlock::id, &mh::ArchiveBlock::createdAt,
               &mh::ArchiveBlock::updatedAt, &mh::ArchiveBlock::rev, &mh::ArchiveBlock::base,
               &mh::ArchiveBlock::tags, &mh::ArchiveBlock::body> {};
template <> struct Wire<ma::SerializeDayFileInput>
    : RecordOf<ma::SerializeDayFileInput, mh::SerializeDayFileInput, &mh::SerializeDayFileInput::date,
               &mh::SerializeDayFileInput::generatedAt, &mh::SerializeDayFileInput::blocks,
               &mh::SerializeDayFileInput::tombstones> {};
template <> struct Wire<ma::DbDoc>
    : RecordOf<ma::DbDoc, mh::DbDoc, &mh::DbDoc::id, &mh::DbDoc::rev, &mh::DbDoc::createdAt> {};
template <> struct Wire<ma::HashtagSpan>
    : RecordOf<ma::HashtagSpan, mh::HashtagSpan, &mh::HashtagSpan::start, &mh::HashtagSpan::len,
               &mh::HashtagSpan::name> {};
template <> struct Wire<ma::JournalHeading>
    : RecordOf<ma::JournalHeading, mh::JournalHeading, &mh::JournalHeading::heading, &mh::JournalHeading::rest> {};
template <> struct Wire<ma::ParsedPage>
    : RecordOf<ma::ParsedPage, mh::ParsedPage, &mh::ParsedPage::id, &mh::ParsedPage::title, &mh::ParsedPage::body> {};
template <> struct Wire<ma::PagePathNode>
    : RecordOf<ma::PagePathNode, mh::PagePathNode, &mh::PagePathNode::id, &mh::PagePathNode::kind,
               &mh::PagePathNode::parentId, &mh::PagePathNode::title> {};
template <> struct Wire<ma::PagePathEntry>
    : RecordOf<ma::PagePathEntry, mh::PagePathEntry, &mh::PagePathEntry::id, &mh::PagePathEntry::path> {};
template <> struct Wire<ma::PageParentEdge>
    : RecordOf<ma::PageParentEdge, mh::PageParentEdge, &mh::PageParentEdge::id, &mh::PageParentEdge::parentId> {};
template <> struct Wire<ma::WikiLink>
    : RecordOf<ma::WikiLink, mh::WikiLink, &mh::WikiLink::id, &mh::WikiLink::title> {};
// No cases are listed, so reordering ReconcileClass changes what its values mean to the core.
template <> struct Wire<ma::ReconcileClass> : abi::EnumOf<ma::ReconcileClass, mh::ReconcileClass> {};

namespace mi = mh::item;
// One Members pack per alternative, in the order of the std::variant, with the fields of each in
// wire order. Create, for example, is the fourth pack and variant index 3. A new case has to be
// added at the same position in both lists.
template <> struct Wire<ma::ReconcileItem>
    : abi::VariantOf<ma::ReconcileItem, mh::ReconcileItem, Members<&mi::InSync::id>, Members<&mi::FfDisk::id>,
                     Members<&mi::FfDb::id, &mi::FfDb::body, &mi::FfDb::createdAt, &mi::FfDb::parentRev,
                             &mi::FfDb::observedRev>,
                     Members<&mi::Create::id, &mi::Create::body, &mi::Create::createdAt>,
                     Members<&mi::Conflict::id, &mi::Conflict::dbRev, &mi::Conflict::declaredRev,
                             &mi::Conflict::observedRev, &mi::Conflict::body, &mi::Conflict::createdAt>,
                     Members<&mi::Delete::id>, Members<&mi::Unparseable::id>> {};
// The kind field selects the case, and each Kind has its own pack. Both packs name createdAt
// because either case carries it; a third Kind would need a third pack.
template <> struct Wire<ma::RevError>
    : abi::TaggedOf<ma::RevError, mh::RevError, &mh::RevError::kind, Members<&mh::RevError::createdAt>,
                    Members<&mh::RevError::createdAt>> {};

// Hashes a value by its wire bytes: equal values have equal bytes, so this agrees with ==.
template <class Kind>
std::size_t wireHash(const HostValue<Kind>& value) {
  Writer w;
  w.put<Kind>(value);
  const auto& b = w.bytes();
  // Hashes the writer's buffer without copying it, so w must stay alive until the hash is made.
  // The length is passed along, so a zero byte does not end the data early.
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace ostrel::binding

// Specialises std::hash from the global namespace, so use it outside ostrel::binding and after the
// Wire specialisation of the named type.
#define OSTREL_MARKDOWN_HASH(Name)                                                      \
  template <>                                                                           \
  struct std::hash<::ostrel::binding::markdown::Name> {                                 \
    std::size_t operator()(const ::ostrel::binding::markdown::Name& v) const {          \
      return ::ostrel::binding::wireHash<::ostrel::abi::markdown::Name>(v);             \
    }                                                                                   \
  };
// ReconcileClass is not in this list because std::hash already works for enumerations.
OSTREL_MARKDOWN_HASH(ArchiveTombstone)
OSTREL_MARKDOWN_HASH(ParsedHeader)
OSTREL_MARKDOWN_HASH(ParsedBlock)
OSTREL_MARKDOWN_HASH(ParsedDayFile)
OSTREL_MARKDOWN_HASH(ArchiveBlock)
OSTREL_MARKDOWN_HASH(SerializeDayFileInput)
OSTREL_MARKDOWN_HASH(DbDoc)
OSTREL_MARKDOWN_HASH(HashtagSpan)
OSTREL_MARKDOWN_HASH(JournalHeading)
OSTREL_MARKDOWN_HASH(ParsedPage)
OSTREL_MARKDOWN_HASH(PagePathNode)
OSTREL_MARKDOWN_HASH(PagePathEntry)
OSTREL_MARKDOWN_HASH(PageParentEdge)
OSTREL_MARKDOWN_HASH(WikiLink)
OSTREL_MARKDOWN_HASH(RevError)
#undef OSTREL_MARKDOWN_HASH

// Each case by the bytes of the whole item, so that std::hash<ReconcileItem> works too.
#define OSTREL_MARKDOWN_ITEM_HASH(Name)                                                  \
  template <>                                                                            \
  struct std::hash<::ostrel::binding::markdown::item::Name> {                            \
    std::size_t operator()(const ::ostrel::binding::markdown::item::Name& v) const {     \
      return ::ostrel::binding::wireHash<::ostrel::abi::markdown::ReconcileItem>(v);     \
    }                                                                                    \
  };
OSTREL_MARKDOWN_ITEM_HASH(InSync)
OSTREL_MARKDOWN_ITEM_HASH(FfDisk)
OSTREL_MARKDOWN_ITEM_HASH(FfDb)
OSTREL_MARKDOWN_ITEM_HASH(Create)
OSTREL_MARKDOWN_ITEM_HASH(Conflict)
OSTREL_MARKDOWN_ITEM_HASH(Delete)
OSTREL_MARKDOWN_ITEM_HASH(Unparseable)
#undef OSTREL_MARKDOWN_ITEM_HASH
