#include "ssl_certificate_manager.h"

#include "ca_certificate_loader.h"
#include "engine.h"
#include "file_watcher.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_property_engine.h"
#include "ssl_certificate_factory.h"

#include <QDebug>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <cstdlib>

namespace {

// Without a certificate the server cannot open its port at all, and the fault lies outside the program (the TLS
// library or the random source), so there is nothing better to do than to stop before anything else starts.
[[noreturn]] void endProcessWithoutCertificate()
{
    std::exit(1);
}

std::function<SslCertificate()> &selfSignedMakerForTesting()
{
    static std::function<SslCertificate()> maker;
    return maker;
}

} // namespace

void SslCertificateManager::setSelfSignedMakerForTesting(std::function<SslCertificate()> maker)
{
    selfSignedMakerForTesting() = std::move(maker);
}

SslCertificateManager::SslCertificateManager(const SslCertificateFileOptions &sslArgs, Engine *engine,
                                             QObject *parent)
    : QObject(parent)
    , m_sslArgs(sslArgs)
    , m_engine(engine)
{
    CaCertificateLoader::loadExtraCaCertificates();

    if (m_sslArgs.isNull()) {
        m_servesSelfSigned = true;
        m_sslCertificate = getOrCreateSelfSignedSslCertificate();
        return;
    }

    const QStringList watchedPaths{m_sslArgs.sslCertificatePath(), m_sslArgs.sslPrivateKeyPath()};
    for (const QString &path : watchedPaths) {
        auto *watcher = new FileWatcher(path, this);
        watcher->setInterval(kFilePollingInterval);
        connect(watcher, &FileWatcher::fileEitherCreatedOrDeletedOrTouched, this,
                &SslCertificateManager::reloadSslCertificateFromFile);
    }
    // Nobody listens yet: the owner connects to changed() only after construction.
    reloadSslCertificateFromFile();
}

SslCertificate SslCertificateManager::createSslCertificateFromFile(QString *failure) const
{
    if (m_sslArgs.sslCertificatePath().isEmpty()) {
        *failure = QStringLiteral("no certificate file is named");
        return SslCertificate();
    }
    QList<QString> errors;
    const SslCertificate certificate = SslCertificateFactory::createFromFile(
        m_sslArgs.sslCertificatePath(), m_sslArgs.sslPrivateKeyPath(), m_sslArgs.sslPrivateKeyPassword().toUtf8(),
        &errors);
    if (certificate.isNull()) {
        *failure = errors.isEmpty() ? QStringLiteral("the files cannot be read") : errors.join(QStringLiteral("; "));
        return SslCertificate();
    }
    qInfo() << "SSL certificate loaded successfully from file:" << m_sslArgs.sslCertificatePath();
    return certificate;
}

SslCertificate SslCertificateManager::getOrCreateSelfSignedSslCertificate()
{
    const SelfSignedSslCertificateOptions options =
        m_engine->serverPropertyEngine()->selfSignedSslCertificateOptions();
    if (options.isNull())
        return recreateSelfSignedSslCertificate();

    qDebug() << "Reading the saved self-signed SSL certificate from local storage...";
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(options.caCertificateInPem(), QSsl::Pem);
    const QSslKey privateKey(options.privateKeyInPem(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (!certificates.isEmpty() && !privateKey.isNull()) {
        qInfo() << "The saved self-signed SSL certificate successfully read from local storage.";
        return SslCertificate(certificates.first(), privateKey);
    }

    qCritical() << "Invalid self-signed SSL certificate from local storage. Creating new one.";
    return recreateSelfSignedSslCertificate();
}

SslCertificate SslCertificateManager::recreateSelfSignedSslCertificate()
{
    qDebug() << "Creating a new self-signed SSL certificate...";
    // The start stands still meanwhile, and the person at the console should know why.
    qInfo("Making a 4,096-bit self-signed certificate for TLS: this takes some seconds, once.");
    QList<QString> errors;
    const SslCertificate certificate =
        selfSignedMakerForTesting() ? selfSignedMakerForTesting()() : SslCertificateFactory::createSelfSigned(&errors);
    if (certificate.isNull()) {
        qCritical() << "Cannot create self-signed SSL certificate. Errors:" << errors.join(QStringLiteral("; "));
        endProcessWithoutCertificate();
    }

    // The database is the server's key store for its own certificate, as a key file would be: the key is kept as
    // plain PEM, so that the server can serve it again after a restart without anyone typing a pass phrase.
    m_engine->serverPropertyEngine()->setSelfSignedSslCertificateOptions(SelfSignedSslCertificateOptions(
        certificate.certificate().toPem(), certificate.privateKey().toPem()));
    qDebug() << "A new self-signed SSL certificate created successfully.";
    return certificate;
}

void SslCertificateManager::reloadSslCertificateFromFile()
{
    QString failure;
    m_sslCertificate = createSslCertificateFromFile(&failure);
    m_servesSelfSigned = m_sslCertificate.isNull();
    if (m_servesSelfSigned) {
        // One line that names the files and the reason: the clients now meet a certificate they may not trust, and
        // the person who gave the files must learn why from the log alone.
        qWarning().noquote() << QStringLiteral("The certificate %1 with the key %2 cannot be used: %3. The server "
                                               "serves its self-signed certificate instead until the files are "
                                               "mended (they are looked at again whenever they change).")
                                    .arg(m_sslArgs.sslCertificatePath(), m_sslArgs.sslPrivateKeyPath(), failure);
        m_sslCertificate = getOrCreateSelfSignedSslCertificate();
    }
    emit changed();
}
