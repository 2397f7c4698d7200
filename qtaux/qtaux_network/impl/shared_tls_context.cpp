#include "impl/shared_tls_context.h"

#include <QSslSocket>

// QtNetwork's own way to share one TLS context between sockets (its HTTP connection channels use it). It is not
// public API: the private header of the installed Qt declares it, so a Qt that changes it fails to build rather than
// misbehave. With a TLS backend other than OpenSSL it does nothing and returns null, and every socket builds its own
// context.
#include <QtNetwork/private/qsslsocket_p.h>

namespace qtaux_network_impl {

SharedTlsContext::SharedTlsContext() = default;

SharedTlsContext::~SharedTlsContext() = default;

void SharedTlsContext::lendTo(QSslSocket *socket)
{
    if (!m_context)
        return;
    // A socket starts from the default configuration; the kept context is only good for that same one. Equal
    // configurations share their data, so this is one pointer comparison while nothing changed.
    if (QSslConfiguration::defaultConfiguration() != m_defaultConfiguration) {
        m_context.reset();
        return;
    }
    QSslSocketPrivate::checkSettingSslContext(socket, m_context);
}

void SharedTlsContext::keepFrom(QSslSocket *socket)
{
    if (m_context)
        return;
    m_context = QSslSocketPrivate::sslContext(socket);
    if (m_context)
        m_defaultConfiguration = QSslConfiguration::defaultConfiguration();
}

const void *SharedTlsContext::contextOf(QSslSocket *socket)
{
    return QSslSocketPrivate::sslContext(socket).get();
}

} // namespace qtaux_network_impl
