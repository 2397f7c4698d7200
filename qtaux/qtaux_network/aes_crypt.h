#pragma once

#include <QByteArray>

#include <memory>

namespace qtaux_network_impl {
class AesCryptImpl;
}

// AES-256 in counter mode under a 32-byte key. Every encryption draws a fresh random 16-byte IV and puts it in
// front of the cipher text. There is no integrity check. One instance per thread: each call re-keys its context.
class AesCrypt
{
public:
    AesCrypt();
    ~AesCrypt();
    AesCrypt(const AesCrypt &) = delete;
    AesCrypt &operator=(const AesCrypt &) = delete;

    // 16 + data.size() bytes; empty on any failure.
    QByteArray encrypt(const QByteArray &data, const QByteArray &key);
    // data.size() - 16 bytes; empty on any failure.
    QByteArray decrypt(const QByteArray &data, const QByteArray &key);
    bool setPaddingEnabled(bool enabled);

    // 32 random bytes; empty on failure.
    static QByteArray generateKey();

private:
    std::unique_ptr<qtaux_network_impl::AesCryptImpl> m_impl;
};
