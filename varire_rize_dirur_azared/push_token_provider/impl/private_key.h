#pragma once

// A private key read from PEM text, shared between copies and freed with the last one.

#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace push_token_provider_impl {

class PrivateKey
{
public:
    // Replaces the key by the one the PEM text holds (unencrypted); false, with the key unchanged, when it holds none.
    bool loadFromString(const QString &pem);

    bool isEmpty() const { return !m_key; }
    EVP_PKEY *key() const { return m_key.get(); }
    // The field size of an elliptic-curve key's curve in bytes; 0 (with a warning) for any other key.
    int primeSize() const;

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

// The text of the oldest OpenSSL error in this thread's queue, which it takes from the queue.
QString openSslErrorText();

} // namespace push_token_provider_impl
