#include "impl/server_tls_ciphers.h"

#include <QSslConfiguration>

namespace qtaux_network_impl {

namespace {

bool isOffered(const QSslCipher &cipher)
{
    if (cipher.protocol() == QSsl::TlsV1_3)
        return true;
    // The TLS library names the ephemeral elliptic-curve exchange "ECDH"; the PSK variants carry other names.
    if (cipher.keyExchangeMethod() != QLatin1String("ECDH"))
        return false;
    const QString encryption = cipher.encryptionMethod();
    return encryption.startsWith(QLatin1String("AESGCM")) || encryption.startsWith(QLatin1String("CHACHA20"));
}

} // namespace

const QList<QSslCipher> &serverTlsCiphers()
{
    static const QList<QSslCipher> ciphers = [] {
        QList<QSslCipher> offered;
        for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
            if (isOffered(cipher))
                offered.append(cipher);
        }
        return offered;
    }();
    return ciphers;
}

} // namespace qtaux_network_impl
