#include "Nuvra/Store/day_file_ledger.h"

#include <QCryptographicHash>

namespace nuvra {

QByteArray DayFileLedger::digest(const QString& text) {
  return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2),
                                  QCryptographicHash::Sha1);
}

void DayFileLedger::note(const QString& path, const std::optional<QString>& text) {
  std::lock_guard guard(mutex_);
  if (text) {
    digests_.insert(path, digest(*text));
  } else {
    digests_.remove(path);
  }
}

bool DayFileLedger::knows(const QString& path, const QString& text) const {
  const QByteArray wanted = digest(text);
  std::lock_guard guard(mutex_);
  const auto it = digests_.constFind(path);
  return it != digests_.constEnd() && *it == wanted;
}

}  // namespace nuvra
