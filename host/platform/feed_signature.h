// The update feed's signature: Ed25519 over the feed's exact bytes, sent as base64 text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ostrel::platform {

// The 32-byte raw Ed25519 public key a build was given as base64 text; none for any other text.
std::optional<QByteArray> decodePublicKey(const QString& base64);

// Whether `signature`, base64 text of 64 bytes (white space around it allowed), signs exactly
// `data` under the 32-byte raw `publicKey`. Anything malformed does not.
bool signatureMatches(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey);

}  // namespace ostrel::platform
