// The certificate the server makes for itself when it is given no certificate files: made at the first start, kept
// in the database, and served again after a restart. The other tests give the server the tests' certificate, since
// making this one with its RSA 4,096-bit key takes seconds.
#include "database_lock.h"
#include "process_helpers.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_property_type.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(SelfSignedCertificateProgramTest, AFirstStartMakesItKeepsItInTheDatabaseAndARestartServesTheSameOne)
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(QStringLiteral("storage"));
    const quint16 port = freeLocalPort();
    const QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                QStringLiteral("--storage-dir"), storage};

    QSslCertificate made;
    {
        SCOPED_TRACE("first start: the server makes its certificate and serves it");
        ServerProcess server(arguments);
        ASSERT_TRUE(waitForTls(port, server, &made)) << server.output().toStdString();
        const ProcessResult result = server.stop(SIGTERM);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    }
    EXPECT_EQ(made.publicKey().algorithm(), QSsl::Rsa);
    EXPECT_EQ(made.publicKey().length(), 4096);

    {
        SCOPED_TRACE("the database keeps the certificate with its key");
        const QString stored = sqlite3(DatabaseLock::databaseFilePath(storage),
                                       QStringLiteral("SELECT hex(DATA) FROM SERVER_PROPERTY WHERE TYPE = %1")
                                           .arg(int(ServerPropertyType::SelfSignedSslCertificateOptions)));
        const SelfSignedSslCertificateOptions options =
            SelfSignedSslCertificateOptions::fromByteArray(QByteArray::fromHex(stored.toLatin1()));
        ASSERT_FALSE(options.isNull());
        EXPECT_EQ(QSslCertificate(options.caCertificateInPem(), QSsl::Pem), made);
        EXPECT_FALSE(QSslKey(options.privateKeyInPem(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey).isNull());
    }

    {
        SCOPED_TRACE("restart: the same certificate is served");
        ServerProcess server(arguments);
        QSslCertificate served;
        ASSERT_TRUE(waitForTls(port, server, &served)) << server.output().toStdString();
        EXPECT_EQ(served, made);
        const ProcessResult result = server.stop(SIGTERM);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    }
}

} // namespace
