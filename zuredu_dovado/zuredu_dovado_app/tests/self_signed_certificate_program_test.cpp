// The certificate the server makes for itself when it is given no certificate files: made at the first start, kept
// in the database, and served again after a restart. The other tests give the server the tests' certificate, since
// making this one with its RSA 4,096-bit key takes seconds.
#include "database_lock.h"
#include "process_helpers.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_property_type.h"
#include "test_timing.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// The log lines of one severity that contain the text.
int countLines(const QString &output, const QString &severity, const QString &text)
{
    int count = 0;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char(' ') + severity + QLatin1Char(' ')) && line.contains(text))
            ++count;
    }
    return count;
}

// A pair made by the openssl command: name.pem and name.key in the folder.
bool makePair(const QString &folder, const QString &name, const QStringList &keyOptions,
              const QStringList &extra = {})
{
    return runProcess(QStringLiteral("openssl"),
                      QStringList{"req", "-x509", "-newkey"} + keyOptions
                          + QStringList{"-keyout", folder + "/" + name + ".key", "-out", folder + "/" + name + ".pem",
                                        "-subj", "/CN=" + name, "-days", "30"}
                          + extra)
               .exitCode
        == 0;
}

// Certificate files that cannot be used (a missing file, a key under another password, the key of another pair):
// the server serves its own certificate, and the log tells why in one warning that names the files, then gives the
// served certificate's file and fingerprint as a start without files does. An EC pair that fits is served.
TEST(SelfSignedCertificateProgramTest, UnusableFilesAreNamedWithTheReasonAndTheServedFingerprintIsGiven)
{
    QTemporaryDir dir;
    const QString files = dir.path();
    ASSERT_TRUE(makePair(files, QStringLiteral("ec"), {"ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"}));
    ASSERT_TRUE(makePair(files, QStringLiteral("other"), {"ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"}));
    ASSERT_TRUE(makePair(files, QStringLiteral("locked"), {"ec", "-pkeyopt", "ec_paramgen_curve:P-256"},
                         {"-passout", "pass:right-one"}));
    const QString storage = dir.filePath(QStringLiteral("storage"));
    const QString selfSignedFile = QFileInfo(storage).absoluteFilePath() + "/self-signed-certificate.pem";

    struct Case {
        const char *name;
        QString certificate;
        QString key;
        QString password;
        QString reason;
    };
    const QList<Case> cases = {
        {"a missing certificate file", files + "/missing.pem", files + "/ec.key", QString(),
         "SSL Certificate is not found by path: " + files + "/missing.pem"},
        {"a wrong key password", files + "/locked.pem", files + "/locked.key", QStringLiteral("wrong-one"),
         QStringLiteral("the private key cannot be read (a wrong password")},
        {"the key of another pair", files + "/ec.pem", files + "/other.key", QString(),
         QStringLiteral("the private key does not belong to the certificate")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint16 port = freeLocalPort();
        QStringList arguments{"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--storage-dir", storage,
                              "--ssl-certificate", c.certificate, "--ssl-private-key", c.key};
        if (!c.password.isEmpty())
            arguments << "--ssl-private-key-password" << c.password;
        ServerProcess server(arguments);
        QSslCertificate served;
        ASSERT_TRUE(waitForTls(port, server, &served)) << server.output().toStdString();
        const ProcessResult result = server.stop(SIGTERM);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
        const QString output = result.output();

        EXPECT_NE(served, QSslCertificate::fromPath(c.certificate).value(0));
        QFile kept(selfSignedFile);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << output.toStdString();
        EXPECT_EQ(served, QSslCertificate(kept.readAll(), QSsl::Pem));
        const QString warning = QStringLiteral("The certificate %1 with the key %2 cannot be used: ").arg(c.certificate, c.key);
        EXPECT_EQ(countLines(output, "WARNING", warning), 1) << output.toStdString();
        EXPECT_EQ(countLines(output, "WARNING", warning + c.reason), 1) << output.toStdString();
        EXPECT_EQ(countLines(output, "INFO",
                             QStringLiteral("The server uses its self-signed certificate, kept in %1; its SHA-256 "
                                            "fingerprint is %2.")
                                 .arg(selfSignedFile,
                                      QString::fromLatin1(served.digest(QCryptographicHash::Sha256).toHex(':').toUpper()))),
                  1)
            << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("SSL certificate loaded successfully"))) << output.toStdString();
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(output.contains(c.password)) << output.toStdString();
        }
    }

    SCOPED_TRACE("an EC pair that fits is served, and no self-signed certificate is announced");
    const quint16 port = freeLocalPort();
    ServerProcess server({"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--storage-dir", storage,
                          "--ssl-certificate", files + "/ec.pem", "--ssl-private-key", files + "/ec.key"});
    QSslCertificate served;
    ASSERT_TRUE(waitForTls(port, server, &served)) << server.output().toStdString();
    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_EQ(served, QSslCertificate::fromPath(files + "/ec.pem").value(0));
    EXPECT_FALSE(result.output().contains(QStringLiteral("cannot be used"))) << result.output().toStdString();
    EXPECT_FALSE(result.output().contains(QStringLiteral("The server uses its self-signed certificate")));
}

// A ClientHello that OpenSSL cannot read, as from a client of another kind, over a connection of its own; returns
// once the server has closed the connection.
bool sendBrokenClientHello(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(waitCeilingMs(10000)))
        return false;
    // A handshake record holding a ClientHello of 4 bytes with a version no one speaks.
    socket.write(QByteArray::fromHex("16030100080100000403ffffff"));
    const QDeadlineTimer deadline(waitCeilingMs(30000));
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Handshakes that fail are counted and logged, a few lines a minute per peer, so that a server whose every
// handshake fails says so; a good handshake still succeeds after them.
TEST(SelfSignedCertificateProgramTest, FailedHandshakesAreCountedAndLoggedThroughThePeerLimiter)
{
    QTemporaryDir dir;
    const quint16 port = freeLocalPort();
    ServerProcess server(QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--storage-dir",
                                     dir.filePath(QStringLiteral("storage"))}
                         + testCertificateArguments());
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    constexpr int kFailed = 14;
    for (int i = 0; i < kFailed; ++i)
        ASSERT_TRUE(sendBrokenClientHello(port)) << i;
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    const ProcessResult result = server.stop(SIGTERM);
    const QString output = result.output();
    const QString line = QStringLiteral("The TLS handshake with 127.0.0.1 failed: ");
    // The limiter's default: 10 lines a minute for the peer.
    EXPECT_EQ(countLines(output, "WARNING", line), 10) << output.toStdString();
    EXPECT_EQ(countLines(output, "WARNING", QStringLiteral("(handshakes failed since the start: 1).")), 1)
        << output.toStdString();
    EXPECT_EQ(countLines(output, "WARNING", QStringLiteral("(handshakes failed since the start: 10).")), 1)
        << output.toStdString();
}

} // namespace
