/*
 * Builds one list of CA certificates from the current default TLS configuration, the bundles
 * compiled into the program and any listed bundle files, drops the repeats and installs the result
 * as the new default. Every extra source ends in createCaCertificatesFromData, which turns raw
 * bytes into certificates. A source that yields nothing is logged and adds nothing, and the load
 * carries on with the others.
 */
#include "ca_certificate_loader.h"

#include "file_util.h"
#include "impl/openssl_default_provider.h"
#include "impl/resources.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>

namespace {

// Extra bundle files read besides the compiled-in certificates; the system's own store already comes with the
// default configuration, so none are listed.
const QStringList kCaBundleFiles;

} // namespace

void CaCertificateLoader::loadExtraCaCertificates()
{
    qtaux_network_impl::OpenSslDefaultProvider::ensureLoaded();

    QList<QSslCertificate> all = QSslConfiguration::defaultConfiguration().caCertificates();
    all.append(createCaCertificatesFromAppResources());
    // A path that does not exist is passed over silently, while a file that exists but cannot be
    // read gets a warning.
    for (const QString &path : kCaBundleFiles) {
        if (QFileInfo::exists(path))
            all.append(createCaCertificatesFromBundleFile(path));
    }

    // The set only answers whether a certificate was seen; the list keeps the order of first
    // appearance. From A, B, A the result is A, B with one duplicate counted.
    QList<QSslCertificate> unique;
    unique.reserve(all.size());
    QSet<QSslCertificate> seen;
    seen.reserve(all.size());
    for (const QSslCertificate &certificate : std::as_const(all)) {
        if (seen.contains(certificate))
            continue;
        seen.insert(certificate);
        unique.append(certificate);
    }
    const qsizetype duplicates = all.size() - unique.size();
    if (duplicates > 0)
        qDebug() << duplicates << "duplicated ca-certificates ignored.";

    // Starting from a copy of the current default changes only the CA list and keeps its other
    // settings.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(unique);
    QSslConfiguration::setDefaultConfiguration(configuration);
    qDebug() << QSslConfiguration::defaultConfiguration().caCertificates().size()
             << "ca-certificates are currently in the default SSL configuration.";
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromAppResources()
{
    const qtaux_network_impl::Resources &resources = qtaux_network_impl::Resources::instance();
    // The three bundles are joined and parsed in one go, which works for PEM because each
    // certificate carries its own begin and end lines.
    QByteArray data;
    data.reserve(resources.caBundle().size() + resources.webServerChain().size()
                 + resources.cloudServerChain().size());
    data.append(resources.caBundle());
    data.append(resources.webServerChain());
    data.append(resources.cloudServerChain());

    QList<QSslCertificate> certificates = createCaCertificatesFromData(data);
    if (certificates.isEmpty())
        qCritical() << "No ca-certificates created from app resources. SSL connections may not work properly.";
    else
        qDebug() << certificates.size() << "created from app resources.";
    return certificates;
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromBundleFile(const QString &path)
{
    QByteArray data;
    if (!FileUtil::readAll(path, &data)) {
        qWarning() << "Cannot read file:" << path;
        return {};
    }
    QList<QSslCertificate> certificates = createCaCertificatesFromData(data);
    if (certificates.isEmpty())
        qCritical() << "No ca-certificates created from bundle file:" << path;
    else
        qDebug() << certificates.size() << "ca-certificates created from bundle bundle file:" << path;
    return certificates;
}

QList<QSslCertificate> CaCertificateLoader::createCaCertificatesFromData(const QByteArray &data)
{
    // The same bytes are tried in both encodings, so callers need not know which one a file uses;
    // the reading that does not fit contributes no certificates.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(data, QSsl::Pem);
    certificates.append(QSslCertificate::fromData(data, QSsl::Der));
    return certificates;
}
