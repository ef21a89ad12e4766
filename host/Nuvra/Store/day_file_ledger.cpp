#include "Nuvra/Store/day_file_ledger.h"

#include <QCryptographicHash>

#include "OstrelShell/Persistence/utf8_bytes.h"

namespace nuvra {

QByteArray DayFileLedger::digest(const QString& text) {
  return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
                                  QCryptographicHash::Sha1);
}

void DayFileLedger::note(const QString& path, const std::optional<QString>& text) {
  const std::optional<Noted> noted =
      text ? std::optional(Noted{digest(*text), ostrel::shell::utf8Size(*text)}) : std::nullopt;
  std::lock_guard guard(mutex_);
  if (noted) {
    noted_.insert(path, *noted);
  } else {
    noted_.remove(path);
  }
}

bool DayFileLedger::knows(const QString& path, const QString& text) const {
  const QByteArray wanted = digest(text);
  std::lock_guard guard(mutex_);
  const auto it = noted_.constFind(path);
  return it != noted_.constEnd() && it->digest == wanted;
}

std::optional<qint64> DayFileLedger::knownSize(const QString& path) const {
  std::lock_guard guard(mutex_);
  const auto it = noted_.constFind(path);
  if (it == noted_.constEnd()) return std::nullopt;
  return it->size;
}

}  // namespace nuvra
