#include "Nuvra/Model/entry_codec.h"

namespace nuvra {

std::optional<QUuid> parseUuid(const QString& text) {
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool hyphenAt = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphenAt ? c != '-' : !hex) return std::nullopt;
  }
  return QUuid::fromString(text);
}

namespace {

WireResult<JournalEntry> decodeEntry(const nlohmann::json& value) {
  FieldReader r(value);
  QString id = r.text("id");
  const qint64 createdAt = r.integer("createdAt");
  r.integer("updatedAt");
  r.optionalInteger("deletedAt");
  QString body = r.text("body");
  r.optionalText("title");
  r.optionalTexts("tags");
  r.optionalText("deviceId");
  r.optionalInteger("lamport");
  if (r.error()) return ostrel::err(*r.error());
  return JournalEntry{std::move(id), createdAt, std::move(body)};
}

}  // namespace

WireResult<JournalEntry> EntryCodec::decode(std::string_view json) {
  return decodeWireObject<JournalEntry>(json, decodeEntry);
}

WireResult<QList<JournalEntry>> EntryCodec::decodeList(std::string_view json) {
  auto parsed = parseWireJson(json);
  if (!parsed) return ostrel::err(parsed.error());
  if (!parsed->is_array()) return QList<JournalEntry>{};
  QList<JournalEntry> out;
  out.reserve(static_cast<qsizetype>(parsed->size()));
  for (const nlohmann::json& element : *parsed) {
    WireResult<JournalEntry> one = decodeEntry(element);
    if (!one) return ostrel::err(one.error());
    out.append(std::move(*one));
  }
  return out;
}

namespace {

WireResult<OpenConflict> decodeOpenConflict(const nlohmann::json& value) {
  FieldReader r(value);
  OpenConflict c;
  c.documentId = r.text("documentId");
  c.baseRev = r.optionalText("baseRev");
  c.theirsRev = r.text("theirsRev");
  c.detectedAt = r.integer("detectedAt");
  if (r.error()) return ostrel::err(*r.error());
  return c;
}

WireResult<Revision> decodeRevision(const nlohmann::json& value) {
  FieldReader r(value);
  Revision v;
  v.rev = r.text("rev");
  v.documentId = r.text("documentId");
  v.parentRev = r.optionalText("parentRev");
  v.body = r.text("body");
  v.createdAt = r.integer("createdAt");
  v.recordedAt = r.integer("recordedAt");
  v.deviceId = r.text("deviceId");
  v.lamport = r.integer("lamport");
  v.origin = r.text("origin");
  if (r.error()) return ostrel::err(*r.error());
  return v;
}

}  // namespace

WireResult<QList<OpenConflict>> decodeOpenConflicts(std::string_view json) {
  return decodeWireArray<OpenConflict>(json, decodeOpenConflict);
}

WireResult<QList<Revision>> decodeRevisions(std::string_view json) {
  return decodeWireArray<Revision>(json, decodeRevision);
}

QString Revision::originLabel() const {
  if (origin == QLatin1String("app")) return QStringLiteral("You");
  if (origin == QLatin1String("ingest")) return QStringLiteral("On disk");
  if (origin == QLatin1String("conflict-resolution")) return QStringLiteral("Resolved");
  return origin;
}

}  // namespace nuvra
