#include "Nuvra/Store/day_file_ledger.h"

#include <QHashFunctions>

#include "OstrelShell/Persistence/utf8_bytes.h"

namespace nuvra {

// Two seeded 64-bit hashes of the text's code units: a day file of another text shares both only
// by a chance of about one in 2^128, and a save hashes its day's text far faster than a
// cryptographic digest would. The ledger lives in memory only.
QByteArray DayFileLedger::digest(const QString& text) {
  const auto units = static_cast<size_t>(text.size()) * sizeof(QChar);
  const size_t halves[2] = {qHashBits(text.constData(), units, 0x9e3779b97f4a7c15u),
                            qHashBits(text.constData(), units, 0xc2b2ae3d27d4eb4fu)};
  return QByteArray(reinterpret_cast<const char*>(halves), sizeof halves);
}

DayFileLedger::Noted DayFileLedger::noted(const QString& text) {
  return {digest(text), ostrel::shell::utf8Size(text)};
}

void DayFileLedger::note(const QString& path, const std::optional<QString>& text) {
  noteKept(path, text ? std::optional(noted(*text)) : std::nullopt);
}

void DayFileLedger::noteKept(const QString& path, const std::optional<Noted>& noted) {
  if (noted) {
    noted_.insert(path, *noted);
  } else {
    noted_.remove(path);
  }
}

bool DayFileLedger::knows(const QString& path, const QString& text) const {
  const QByteArray wanted = digest(text);
  const auto it = noted_.constFind(path);
  return it != noted_.constEnd() && it->digest == wanted;
}

std::optional<qint64> DayFileLedger::knownSize(const QString& path) const {
  const auto it = noted_.constFind(path);
  if (it == noted_.constEnd()) return std::nullopt;
  return it->size;
}

}  // namespace nuvra
