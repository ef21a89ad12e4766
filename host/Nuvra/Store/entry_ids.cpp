/*
 * Brings ids that differ only in the case of their letters to one spelling, and carries a block's
 * revision over when its id changes, since the id is part of what a revision is computed from.
 * storedForms comes first: its map drives formOf and both keepForms. For a parsed file, keepForms
 * changes each id and then lets keepRev compare the block with the listed document of that id.
 */
#include "Nuvra/Store/entry_ids.h"

#include <algorithm>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/entry_codec.h"

namespace nuvra::EntryIds {
namespace md = ostrel::binding::markdown;

namespace {

std::optional<std::string> revOf(const std::string& id, const std::string& createdAt, const std::string& body) {
  // A failed call gives none, which matches no block's revision, so keepRev then leaves the
  // revision alone.
  const CoreResult<std::string> rev = callCore([&] { return md::computeRev(id, createdAt, body); });
  return rev ? std::optional(*rev) : std::nullopt;
}

const md::DbDoc* docOf(const std::vector<md::DbDoc>& docs, const std::string& id) {
  for (const md::DbDoc& doc : docs) {
    if (doc.id == id) return &doc;
  }
  return nullptr;
}

// The block's revision as it reads over the id as kept, where the file computed it over `written`.
void keepRev(md::ParsedBlock& block, const std::string& written, const md::DbDoc* doc, const StoredBody& storedBody) {
  if (!block.rev || (doc && block.rev == doc->rev)) return;
  // The block already carries its new id here, so the test needs `written` and the new revision
  // needs block.id.
  if (block.createdAt && revOf(written, *block.createdAt, block.body) == block.rev) {
    block.rev = revOf(*block.id, *block.createdAt, block.body);
    return;
  }
  if (!doc || !doc->rev) return;
  // The revision is not that of the block's own text, so it may name the stored body the text was
  // edited from. If it does, it becomes the document's revision.
  const std::optional<std::string> body = storedBody(doc->id);
  if (body && revOf(written, doc->createdAt, *body) == block.rev) block.rev = doc->rev;
}

}  // namespace

QHash<QString, QString> storedForms(const std::vector<md::DbDoc>& docs) {
  QHash<QString, QString> forms;
  for (const md::DbDoc& doc : docs) {
    const QString id = QString::fromStdString(doc.id);
    // Ids already in lower case stay out, so an empty map means that none is stored otherwise.
    // AB-1 gives the pair ab-1, AB-1.
    if (const QString lower = id.toLower(); lower != id) forms.insert(lower, id);
  }
  return forms;
}

std::string formOf(const std::string& id, const QHash<QString, QString>& stored) {
  const QString named = QString::fromStdString(id);
  const QString lower = named.toLower();
  // The stored form wins over lower case: with AB-1 stored, both Ab-1 and ab-1 become AB-1.
  if (const auto found = stored.constFind(lower); found != stored.constEnd()) return found->toStdString();
  return parseUuid(named) ? lower.toStdString() : id;
}

void keepForms(md::ParsedDayFile& parsed, const std::vector<md::DbDoc>& docs, const QHash<QString, QString>& stored,
               const StoredBody& storedBody) {
  const auto upper = [](const std::string& id) {
    return std::any_of(id.begin(), id.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  // Lower-case ids in the file are not enough to leave: with AB-1 stored, a written ab-1 still has
  // to change.
  if (stored.isEmpty() &&
      std::none_of(parsed.blocks.begin(), parsed.blocks.end(), [&](const auto& b) { return b.id && upper(*b.id); }) &&
      std::none_of(parsed.tombstones.begin(), parsed.tombstones.end(), [&](const auto& t) { return upper(t.id); })) {
    return;
  }
  for (md::ParsedBlock& block : parsed.blocks) {
    if (!block.id) continue;
    // formOf reads the old id before exchange overwrites it, as arguments are evaluated before the
    // call.
    std::string written = std::exchange(*block.id, formOf(*block.id, stored));
    if (written != *block.id) keepRev(block, written, docOf(docs, *block.id), storedBody);
  }
  for (md::ArchiveTombstone& tombstone : parsed.tombstones) tombstone.id = formOf(tombstone.id, stored);
}

void keepForms(QList<JournalEntry>& entries, const QHash<QString, QString>& stored) {
  if (stored.isEmpty()) return;
  // The id is looked up as it stands, so only one in lower case can match a key; others stay as
  // they are.
  for (JournalEntry& entry : entries) entry.id = stored.value(entry.id, entry.id);
}

}  // namespace nuvra::EntryIds
