// The line "nuvra --version" prints.
#pragma once

#include <QString>
#include <QVariantMap>

#include "platform/build_info.h"

namespace nuvra {

// "Brackwheel Nuvra <version> (<build>), <Channel> channel", a dash for what the build lacks.
QString versionLine(const QVariantMap& info = ostrel::platform::buildInfo());

}  // namespace nuvra
