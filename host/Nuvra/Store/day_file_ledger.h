// DayFileLedger: what the app last wrote to, or took in from, each day file of one store.
//
// A day file whose text the ledger does not know was changed by someone else after the app last
// looked: it holds words the app has not taken in, so it must be ingested, never overwritten.
// Used on the journal engine's thread only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

namespace nuvra {

class DayFileLedger {
 public:
  // What the ledger keeps of a text: its digest and its size in UTF-8 bytes.
  struct Noted {
    QByteArray digest;
    qint64 size = 0;
  };
  static Noted noted(const QString& text);
  static Noted notedUtf8(QByteArrayView utf8);

  // Remembers `text` as the file's current text; none: the file is gone.
  void note(const QString& path, const std::optional<QString>& text);
  // The same, of what was kept of the text (made on another thread, say).
  void noteKept(const QString& path, const std::optional<Noted>& noted);
  // True when `utf8` is the text last noted for `path`, in UTF-8.
  bool knowsUtf8(const QString& path, QByteArrayView utf8) const;
  // The size in UTF-8 bytes of the text last noted for `path`, so that a file of another size is
  // known to be unseen without reading it.
  std::optional<qint64> knownSize(const QString& path) const;
  // What the ledger keeps of a text: enough to tell it from another, a fraction of its size. The
  // digest of a text is that of its UTF-8 bytes, so that a file is told without decoding it.
  static QByteArray digest(const QString& text);
  static QByteArray digestUtf8(QByteArrayView utf8);

 private:
  QHash<QString, Noted> noted_;  // relative path -> the text last noted
};

}  // namespace nuvra
