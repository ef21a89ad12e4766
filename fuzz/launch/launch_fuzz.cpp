// Any arguments (the input cut at NUL bytes; the first byte picks the time zone) as a launch of the
// program, and the link they ask to open: nothing may crash or hang, and a refusal always says why
// and shows the characters it quotes.
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "Nuvra/App/day_link.h"
#include "Nuvra/App/launch_request.h"

namespace {

// Zones where a day can start late or not at all: a midnight gap, a skipped day.
const QTimeZone& zoneFor(uint8_t pick) {
  static const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone("America/Sao_Paulo"), QTimeZone("Pacific/Apia"),
                                    QTimeZone("Asia/Kathmandu")};
  return zones[pick % std::size(zones)];
}

// A refusal says why, and quotes nothing that would drive a terminal: only its own line breaks.
bool shows(const QString& why) {
  return !why.isEmpty() && std::none_of(why.cbegin(), why.cend(), [](QChar c) {
    return c.category() == QChar::Other_Control && c != QLatin1Char('\n');
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QTimeZone& zone = zoneFor(data[0]);
  QStringList arguments{QStringLiteral("nuvra")};
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  for (const QByteArray& argument : rest.split('\0')) arguments.append(QString::fromUtf8(argument));

  const auto launch = nuvra::parseLaunch(arguments);
  if (const QString* why = std::get_if<QString>(&launch)) {
    if (!shows(*why)) std::abort();
    return 0;
  }
  const nuvra::LaunchRequest& request = std::get<nuvra::LaunchRequest>(launch);
  if (request.kind != nuvra::LaunchRequest::Kind::open) return 0;
  const auto day = nuvra::readDayLink(request.url, zone);
  if (const QString* why = std::get_if<QString>(&day); why && !shows(*why)) std::abort();
  return 0;
}
