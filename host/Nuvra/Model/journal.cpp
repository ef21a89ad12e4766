/*
 * Decodes journals from the core's JSON and derives from a journal's id and name the record query
 * and the folder prefix of its day files. The folder prefix is built on the slug, with fallbacks
 * that keep it from being empty.
 */
#include "Nuvra/Model/journal.h"

#include "Nuvra/Model/wire_json.h"

namespace nuvra {
namespace {

constexpr qsizetype kMaxSlug = 48;

WireResult<Journal> decodeJournalValue(const nlohmann::json& value) {
  return decodeShaped<ostrel::abi::json::Journal, Journal>(value);
}

}  // namespace

WireResult<Journal> decodeJournal(std::string_view json) {
  return decodeWireObject<Journal>(json, decodeJournalValue);
}

WireResult<QList<Journal>> decodeJournals(std::string_view json) {
  return decodeWireArray<Journal>(json, decodeJournalValue);
}

QString Journals::recordQueryJson(const QString& journalId) {
  const nlohmann::json query = {{"journalId", journalId.toStdString()}};
  return QString::fromStdString(query.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString Journals::journalSlug(const QString& name) {
  QString slug;
  bool inRun = false;
  for (const char32_t c : name.toLower().toUcs4()) {
    // "Été 2024!" becomes "-t-2024-" here, and "t-2024" once trimmed.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.append(QChar(static_cast<char16_t>(c)));
      inRun = false;
    } else if (!inRun) {
      slug.append('-');
      inRun = true;
    }
  }
  qsizetype start = 0, end = slug.size();
  while (start < end && slug[start] == '-') ++start;
  while (end > start && slug[end - 1] == '-') --end;
  // The cut at 48 can fall right after a hyphen, so the end is trimmed once more.
  slug = slug.mid(start, end - start).left(kMaxSlug);
  while (slug.endsWith('-')) slug.chop(1);
  return slug;
}

QString Journals::archivePrefix(const QString& journalId, const QString& name) {
  if (journalId == QLatin1String(kRootJournalId)) return QStringLiteral("Journal/");
  QString slug = journalSlug(name);
  // A name without ASCII letters or digits has an empty slug; a lower-case UUID passes through
  // journalSlug unchanged.
  if (slug.isEmpty()) slug = journalSlug(journalId);
  if (slug.isEmpty()) slug = QStringLiteral("journal");
  return "Journals/" + slug + '/';
}

}  // namespace nuvra
