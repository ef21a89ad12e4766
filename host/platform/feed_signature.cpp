/*
 * Checks a detached Ed25519 signature through OpenSSL's EVP interface. The key text and the
 * signature text pass through one strict base64 decoder that accepts a single exact length for
 * each. signatureMatches() takes the key already decoded and checks its size itself.
 */
#include "platform/feed_signature.h"

#include <openssl/evp.h>

#include <memory>

namespace ostrel::platform {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

std::optional<QByteArray> decodeExactly(QByteArrayView base64, qsizetype bytes) {
  QByteArrayView text = base64.trimmed();
  // Without this option Qt skips invalid characters, and damaged text could still decode.
  auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != bytes) return std::nullopt;
  return decoded.decoded;
}

}  // namespace

std::optional<QByteArray> decodePublicKey(const QString& base64) { return decodeExactly(base64.toLatin1(), kKeyBytes); }

bool signatureMatches(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey) {
  if (publicKey.size() != kKeyBytes) return false;
  const std::optional<QByteArray> raw = decodeExactly(signature, kSignatureBytes);
  if (!raw) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                  static_cast<size_t>(publicKey.size())),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest stays null because Ed25519 does its own hashing and OpenSSL rejects a separate one.
  if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only 1 means a match; an error may be negative, which would count as true without the
  // comparison.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(raw->constData()),
                          static_cast<size_t>(raw->size()), reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<size_t>(data.size())) == 1;
}

}  // namespace ostrel::platform
