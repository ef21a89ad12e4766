// The links by which the task, journal and wiki applications open each other's records:
// scheme "://" host "/" identifier. A journal entry is addressed by its local day, not by its id.
// Nothing here fails loudly: what does not form or read as a link gives an absent result.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

#include "OstrelBinding/ostrel_records.h"

namespace ostrel::shell::DeepLink {

inline const QString tasksScheme = QStringLiteral("bwtasks");  // task items, host "item"
inline const QString nuvraScheme = QStringLiteral("bwnuvra");  // journal days, host "date"
inline const QString wikiScheme = QStringLiteral("bwwiki");    // wiki documents, host "doc"

struct Destination {
  enum class Kind { tasksItem, nuvraDate, wikiDoc };
  Kind kind;
  QString id;  // the item id, the day key "YYYY-MM-DD" or the document id, case kept

  friend bool operator==(const Destination&, const Destination&) = default;
};

// The link of a search hit: "item" to its task item, "page" to its wiki document, "log" to the
// journal day of its creation in `zone`; any other kind has none.
std::optional<QUrl> url(const ostrel::binding::records::SearchHit& hit, const QTimeZone& zone);

// Where open() sends a link. Journal-day links go to the app's own handler, never through the
// system; the system opens the others, and `tell` shows the user why it could not.
struct Openers {
  std::function<void(const QUrl&)> nuvra;
  std::function<void(const QString& message)> tell;
  std::function<bool(const QUrl&)> system;  // QDesktopServices::openUrl when empty
};

// Opens the link of `hit`, built in `zone`; a hit without a link opens nothing.
void open(const ostrel::binding::records::SearchHit& hit, const Openers& openers,
          const QTimeZone& zone = QTimeZone::systemTimeZone());

// Scheme and host compare without regard to case; the identifier is the first non-empty path
// component, percent-decoded. Later components are ignored.
std::optional<Destination> parse(const QUrl& url);

// The start, in `zone`, of the day the key's three decimal numbers name (year, month, day; other
// pieces between "-" are dropped). Out-of-range months and days roll over as a calendar does:
// 2024-02-30 is 1 March. Not exactly three numbers, or numbers past any calendar: nothing.
std::optional<QDateTime> date(const QString& dayKey, const QTimeZone& zone);

// "YYYY-MM-DD" of the instant in `zone`, with the zone's offset at that instant.
QString dayKey(qint64 ms, const QTimeZone& zone);

// The wiki-document link of `id`.
std::optional<QUrl> wikiDoc(const QString& id);

}  // namespace ostrel::shell::DeepLink
