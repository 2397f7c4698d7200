#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace qtaux_network_impl {
class AesCryptImpl;
}

// AES-256 in counter mode under a 32-byte key. Every encryption draws a fresh random 16-byte IV and puts it in
// front of the cipher text. There is no integrity check. One instance per thread. An instance keeps the key schedule
// of the last key it was given: an instance per key sets the key up once and then only a fresh IV per call.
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
    // The same cipher text as encrypt, written to out, which has room for 16 + data.size() bytes; returns the
    // bytes written, or -1 on any failure (out then holds nothing of value).
    qsizetype encryptInto(QByteArrayView data, const QByteArray &key, char *out);
    bool setPaddingEnabled(bool enabled);

    // 32 random bytes; empty on failure.
    static QByteArray generateKey();

private:
    std::unique_ptr<qtaux_network_impl::AesCryptImpl> m_impl;
};
