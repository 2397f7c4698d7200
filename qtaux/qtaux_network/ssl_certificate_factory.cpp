/*
 * Turns PEM files, PEM bytes or a freshly generated key into an SslCertificate. The file path only
 * reads the bytes and then joins the PEM path; that one and the self-signed one each run a local
 * SslCertificateBuilder and pass its outcome to finish(). Each failure comes back as a null
 * certificate, so callers test isNull().
 */
#include "ssl_certificate_factory.h"

#include "file_util.h"
#include "impl/ssl_certificate_builder.h"

#include <QDebug>
#include <QFileInfo>

using qtaux_network_impl::SslCertificateBuilder;

namespace {

// Run on entry to each public method, so a list reused from an earlier call holds no stale
// reasons.
void clearErrors(QList<QString> *errors)
{
    if (errors != nullptr)
        errors->clear();
}

// A caller that takes the reasons tells them in its own words; for one that does not, the file's failure is logged
// here.
SslCertificate fileFailure(const QString &message, QList<QString> *errors)
{
    if (errors == nullptr)
        qCritical().noquote() << message;
    else
        errors->append(message);
    return SslCertificate();
}

// Shared end of the PEM and self-signed paths. The builder is exported only after it reported
// success; on failure its error lines are added for a caller that passed a list, and nothing is
// logged here without one.
SslCertificate finish(bool built, const SslCertificateBuilder &builder, QList<QString> *errors)
{
    if (!built) {
        if (errors != nullptr)
            errors->append(builder.errorLines());
        return SslCertificate();
    }
    QSslCertificate certificate;
    QSslKey key;
    builder.exportTo(&certificate, &key);
    return SslCertificate(certificate, key);
}

} // namespace

SslCertificate SslCertificateFactory::createFromFile(const QString &certificatePath, const QString &privateKeyPath,
                                                     const QByteArray &privateKeyPassphrase, QList<QString> *errors)
{
    clearErrors(errors);
    // Existence is checked apart from reading, so that a wrong path and an unreadable file give
    // different messages. The certificate comes first: if both files are missing, only its path is
    // reported.
    if (!QFileInfo::exists(certificatePath))
        return fileFailure(QStringLiteral("SSL Certificate is not found by path: ") + certificatePath, errors);
    if (!QFileInfo::exists(privateKeyPath))
        return fileFailure(QStringLiteral("SSL Private Key is not found by path: ") + privateKeyPath, errors);

    QByteArray certificate;
    if (!FileUtil::readAll(certificatePath, &certificate))
        return fileFailure(QStringLiteral("SSL Certificate file read error, path: ") + certificatePath, errors);
    QByteArray privateKey;
    if (!FileUtil::readAll(privateKeyPath, &privateKey))
        return fileFailure(QStringLiteral("SSL Private Key file read error, path: ") + privateKeyPath, errors);

    // Clears the errors a second time, which loses nothing, since each failure above has already
    // returned.
    return createFromPem(certificate, privateKey, privateKeyPassphrase, errors);
}

SslCertificate SslCertificateFactory::createFromPem(const QByteArray &certificate, const QByteArray &privateKey,
                                                    const QByteArray &privateKeyPassphrase, QList<QString> *errors)
{
    clearErrors(errors);
    SslCertificateBuilder builder;
    const bool loaded = builder.loadFromPem(certificate, privateKey, privateKeyPassphrase);
    return finish(loaded, builder, errors);
}

SslCertificate SslCertificateFactory::createSelfSigned(QList<QString> *errors)
{
    clearErrors(errors);
    SslCertificateBuilder builder;
    // No passphrase or input is involved, so a failure here comes from the generation itself.
    const bool generated = builder.generateSelfSigned(QSsl::Rsa);
    return finish(generated, builder, errors);
}
