#pragma once

#include <QByteArray>
#include <QString>

namespace qtaux_network_impl {

// The certificate files compiled into the program under ":/qtaux_network_impl/", read once on first use.
class Resources
{
public:
    static const Resources &instance();

    const QByteArray &caBundle() const { return m_caBundle; }
    const QByteArray &webServerChain() const { return m_webServerChain; }
    const QByteArray &cloudServerChain() const { return m_cloudServerChain; }

    static bool load(const QString &name, QByteArray *out);

    static const char *const CaBundleName;
    static const char *const WebServerChainName;
    static const char *const CloudServerChainName;

private:
    Resources();

    QByteArray m_caBundle;
    QByteArray m_webServerChain;
    QByteArray m_cloudServerChain;
};

} // namespace qtaux_network_impl
