/*
 * Reads three certificate files from the Qt resources linked into the program and keeps their
 * bytes for the life of the process. The first call of instance() runs the constructor, which
 * registers the resource tree and then loads the files. One that cannot be read is logged as
 * critical and does not stop the others.
 */
#include "resources.h"

#include "file_util.h"

#include <QDebug>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside of any namespace. Registering the tree again has no further effect.
static void registerQtauxNetworkResources()
{
    Q_INIT_RESOURCE(qtaux_network_certificates);
}

namespace qtaux_network_impl {

const char *const Resources::CaBundleName = "chrome_root_store_certs.pem";
const char *const Resources::WebServerChainName = "tesmar_web_server_chain.pem";
const char *const Resources::CloudServerChainName = "tesmar_cloud_server_chain.pem";

namespace {

const QString kPrefix = QStringLiteral(":/qtaux_network_impl/");

void loadOrWarn(const char *name, QByteArray *out)
{
    if (!Resources::load(QString::fromLatin1(name), out))
        qCritical() << "Cannot read file:" << kPrefix + QString::fromLatin1(name) << ", SSL may not work properly.";
}

} // namespace

const Resources &Resources::instance()
{
    static const Resources resources;
    return resources;
}

Resources::Resources()
{
    // Comes before the loads: they find the files only once the tree is registered.
    registerQtauxNetworkResources();
    loadOrWarn(CaBundleName, &m_caBundle);
    loadOrWarn(WebServerChainName, &m_webServerChain);
    loadOrWarn(CloudServerChainName, &m_cloudServerChain);
}

bool Resources::load(const QString &name, QByteArray *out)
{
    return FileUtil::readAll(kPrefix + name, out);
}

} // namespace qtaux_network_impl
