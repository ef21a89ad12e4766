// What the build wrote about itself, fixed when the program was configured.
#pragma once

#include <QString>
#include <QVariantMap>

namespace ostrel::platform {

// The build's information keys, each a text: "BrackwheelChannel", "BrackwheelBuildDate" (ISO 8601,
// UTC), "CFBundleShortVersionString" and "CFBundleVersion". A key the build had no value for is
// absent. Readers take the map as an argument, so tests hand them their own.
const QVariantMap& buildInfo();

// Addresses the build was given; each is empty when it was given none.
struct BuildAddresses {
  QString updateHost;       // the host of the update feeds
  QString sourceURL;        // where the source can be read
  QString changelogURL;     // what changed in pre-release builds
  QString updatePublicKey;  // base64 of the raw Ed25519 key that signs the update feeds
};
const BuildAddresses& buildAddresses();

}  // namespace ostrel::platform
