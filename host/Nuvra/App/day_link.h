// What a link handed to the app asks of its windows: the day of a journal-day link
// ("bwnuvra://date/YYYY-MM-DD"), or why the link is refused, in words for the user.
#pragma once

#include <QString>
#include <QTimeZone>

#include <variant>

namespace nuvra {

inline constexpr qsizetype kMaxLinkLength = 2048;

// The start of the named day in `zone`, in milliseconds since 1970, or the refusal. The day key is
// exactly "YYYY-MM-DD" and a real date: no roll-over sends anyone to a day the link did not name.
std::variant<qint64, QString> readDayLink(const QString& link, const QTimeZone& zone);

// The link as a refusal quotes it: at most 120 of its characters, the last of them "…", and its
// control and format characters escaped (escapedControls()).
QString quotedLink(const QString& link);

}  // namespace nuvra
