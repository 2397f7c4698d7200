#include "impl/shared_tls_context.h"

#include <QSslSocket>

// QtNetwork exports these two for sharing one TLS context between sockets (its HTTP connection channels use
// them) but installs no public header for them; they are declared here as QtNetwork defines them. With a
// TLS backend other than OpenSSL they do nothing and return null, and every socket builds its own context.
class QSslSocketPrivate
{
public:
    static void checkSettingSslContext(QSslSocket *socket, std::shared_ptr<QSslContext> context);
    static std::shared_ptr<QSslContext> sslContext(QSslSocket *socket);
};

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
