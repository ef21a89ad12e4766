#include "Nuvra/Store/day_file_ledger.h"

#include <QHashFunctions>
#include <algorithm>

#include "OstrelShell/Persistence/utf8_bytes.h"

namespace nuvra {

namespace {

// Two seeded 64-bit hashes of the text's UTF-8 bytes, piece by piece, each piece's hash the seed of
// the next: a day file of another text shares both only by a chance of about one in 2^128, and a
// save hashes its day's text far faster than a cryptographic digest would. The ledger lives in
// memory only.
class Lanes {
 public:
  void add(QByteArrayView piece) {
    for (size_t& lane : lanes_) lane = qHashBits(piece.data(), static_cast<size_t>(piece.size()), lane);
  }
  QByteArray digest() const { return QByteArray(reinterpret_cast<const char*>(lanes_), sizeof lanes_); }

 private:
  size_t lanes_[2] = {0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu};
};

}  // namespace

QByteArray DayFileLedger::digest(const QString& text) { return noted(text).digest; }

QByteArray DayFileLedger::digestUtf8(QByteArrayView utf8) {
  Lanes lanes;
  for (qsizetype at = 0; at < utf8.size(); at += ostrel::shell::kUtf8Piece) {
    lanes.add(utf8.sliced(at, std::min(ostrel::shell::kUtf8Piece, utf8.size() - at)));
  }
  return lanes.digest();
}

DayFileLedger::Noted DayFileLedger::noted(const QString& text) {
  Lanes lanes;
  qint64 size = 0;
  ostrel::shell::forEachUtf8Piece(text, [&](QByteArrayView piece) {
    lanes.add(piece);
    size += piece.size();
  });
  return {lanes.digest(), size};
}

DayFileLedger::Noted DayFileLedger::notedUtf8(QByteArrayView utf8) { return {digestUtf8(utf8), utf8.size()}; }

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

bool DayFileLedger::knowsUtf8(const QString& path, QByteArrayView utf8) const {
  const QByteArray wanted = digestUtf8(utf8);
  const auto it = noted_.constFind(path);
  return it != noted_.constEnd() && it->digest == wanted;
}

std::optional<qint64> DayFileLedger::knownSize(const QString& path) const {
  const auto it = noted_.constFind(path);
  if (it == noted_.constEnd()) return std::nullopt;
  return it->size;
}

}  // namespace nuvra
