// Any bytes as a later launch's request to the running app, and the link of an "open" request as
// the running app reads it: nothing may crash or hang, and an accepted request is one it knows.
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

#include "Nuvra/App/day_link.h"
#include "platform/instance_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray json = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto request = ostrel::platform::readRequest(json);
  const auto* read = std::get_if<ostrel::platform::InstanceRequest>(&request);
  if (!read) return 0;
  if (read->command != QLatin1String("activate") && read->command != QLatin1String("open")) std::abort();
  if (read->command == QLatin1String("open")) {
    static const QTimeZone zone("Europe/Berlin");
    const auto day = nuvra::readDayLink(read->url, zone);
    if (const QString* why = std::get_if<QString>(&day); why && why->isEmpty()) std::abort();
  }
  return 0;
}
