// An Ed25519 key pair made for one test, signing feeds as the update service would.
#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace ostrel::platform::tests {

class TestSigningKey {
 public:
  TestSigningKey() {
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
      throw std::runtime_error("no Ed25519 key");
    }
    key_.reset(made);
  }

  // The 32 raw bytes of the public key.
  QByteArray publicKey() const {
    QByteArray raw(32, '\0');
    size_t size = static_cast<size_t>(raw.size());
    EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
  }

  // The base64 signature of `data`, as the service puts it beside the feed.
  QByteArray sign(const QByteArray& data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t size = static_cast<size_t>(signature.size());
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size())) != 1) {
      throw std::runtime_error("not signed");
    }
    return signature.toBase64();
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace ostrel::platform::tests
