#pragma once

#include <QSslConfiguration>

#include <memory>

class QSslContext;
class QSslSocket;

namespace qtaux_network_impl {

// One TLS context for all server sockets of a listener. Qt's OpenSSL backend builds a context (an SSL_CTX with
// the certificate, the key, the ciphers and the CA store) for every socket that starts encryption, unless the
// socket is given one first; building it costs more CPU than the rest of the handshake's bookkeeping and
// stays with the connection as long as it lives. The listener's sockets differ only in their peers, so the
// context built for the first one serves all of them, for as long as the process-wide default TLS
// configuration they start from stays the same.
class SharedTlsContext
{
public:
    SharedTlsContext();
    ~SharedTlsContext();
    SharedTlsContext(const SharedTlsContext &) = delete;
    SharedTlsContext &operator=(const SharedTlsContext &) = delete;

    // Call before QSslSocket::startServerEncryption: the socket uses the context kept from an earlier socket.
    void lendTo(QSslSocket *socket);
    // Call right after QSslSocket::startServerEncryption: keeps the socket's context for the next sockets.
    void keepFrom(QSslSocket *socket);

    // The context a socket uses, as an identity to compare; null before its encryption has started, and with
    // a TLS backend that does not let sockets share one.
    static const void *contextOf(QSslSocket *socket);

private:
    std::shared_ptr<QSslContext> m_context;
    QSslConfiguration m_defaultConfiguration;
};

} // namespace qtaux_network_impl
