/*
 * Exercises SslCertificateFactory with real keys and certificates that OpensslTool writes to a
 * temporary directory. The tests load pairs through createFromFile or createFromPem, or make one
 * with createSelfSigned, then check the result, the list of reasons and what LogCapture recorded.
 * Where a load should fail because of one bad part, several tests also load the right combination,
 * so that a broken fixture cannot pass for a refusal.
 */
#include "log_capture.h"
#include "openssl_tool.h"
#include "ssl_certificate_factory.h"
#include "test_timing.h"

#include <QDateTime>
#include <QProcess>
#include <QSslCertificateExtension>

#include <gtest/gtest.h>

namespace {

// The certificate as `openssl x509 -text` prints it.
QString certificateText(const QSslCertificate &certificate)
{
    QProcess process;
    // -noout leaves out the PEM copy of the certificate, so the output is the readable text alone.
    process.start(QStringLiteral("openssl"), {"x509", "-noout", "-text"});
    EXPECT_TRUE(process.waitForStarted(waitCeilingMs(30000)));
    process.write(certificate.toPem());
    // Ends the input, which openssl waits for when it reads the certificate from standard input.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(waitCeilingMs(30000)));
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(SslCertificateFactory, MissingFilesReportTheFirstMissingPathOnly)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned("server", "ec:P-256"));
    const QString missing = tool.path("missing.pem");
    struct Case
    {
        QString certificate;
        QString key;
        QString expected;
    };
    // In the first row both files are missing and only the certificate is reported, which fixes
    // the order: certificate first, and no look at the key once that has failed.
    const Case cases[] = {
        {missing, tool.path("missing.key"), "SSL Certificate is not found by path: " + missing},
        {missing, tool.path("server.key"), "SSL Certificate is not found by path: " + missing},
        {tool.path("server.pem"), missing, "SSL Private Key is not found by path: " + missing},
    };
    for (const Case &c : cases) {
        // A caller that takes the reasons logs them itself; for one that does not, the factory does.
        LogCapture log;
        // The list starts with an old entry, so the exact comparison below also proves that the
        // factory drops what a caller left in it.
        QList<QString> errors{"stale"};
        const SslCertificate result = SslCertificateFactory::createFromFile(c.certificate, c.key, {}, &errors);
        EXPECT_TRUE(result.isNull());
        EXPECT_EQ(errors, QList<QString>{c.expected});
        EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
        // The same load without a list. The log was empty up to here, so the one line counted next
        // comes from this call.
        EXPECT_TRUE(SslCertificateFactory::createFromFile(c.certificate, c.key, {}, nullptr).isNull());
        EXPECT_EQ(log.count(QtCriticalMsg, c.expected), 1) << log.text().toStdString();
    }
}

// A key of another pair reads as well as the right one, and every handshake made with the two would fail: the pair
// is refused, and the first reason says so.
TEST(SslCertificateFactory, AKeyOfAnotherPairIsRefused)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned("ec", "ec:P-256"));
    ASSERT_TRUE(tool.makeSelfSigned("other-ec", "ec:P-256"));
    ASSERT_TRUE(tool.makeSelfSigned("rsa", "rsa:2048"));
    // Two EC keys on the same curve differ only in their values, so comparing algorithms would not
    // catch the first pair; the other two mix RSA and EC in both directions.
    const std::pair<const char *, const char *> mismatched[] = {{"ec", "other-ec"}, {"ec", "rsa"}, {"rsa", "ec"}};
    for (const auto &[certificate, key] : mismatched) {
        SCOPED_TRACE(std::string(certificate) + " with the key of " + key);
        QList<QString> errors;
        EXPECT_TRUE(SslCertificateFactory::createFromPem(tool.read(QString::fromLatin1(certificate) + ".pem"),
                                                         tool.read(QString::fromLatin1(key) + ".key"), {}, &errors)
                        .isNull());
        // Stops the test here on an empty list, since first() needs at least one element.
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.first(), QStringLiteral("the private key does not belong to the certificate"));
    }
    // The matching pair from the same files loads, so the refusals above come from the pairing and
    // not from unreadable PEM.
    EXPECT_FALSE(SslCertificateFactory::createFromPem(tool.read("ec.pem"), tool.read("ec.key"), {}, nullptr).isNull());
}

TEST(SslCertificateFactory, UnreadableFileIsReported)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned("server", "ec:P-256"));
    // A directory exists but cannot be read as a file.
    QList<QString> errors;
    const SslCertificate result =
        SslCertificateFactory::createFromFile(tool.path("server.pem"), tool.path(""), {}, &errors);
    EXPECT_TRUE(result.isNull());
    ASSERT_EQ(errors.size(), 1);
    // The message differs from the "not found" one: the path exists, so the load gets past that
    // check and fails only on reading.
    EXPECT_TRUE(errors.first().startsWith("SSL Private Key file read error, path: ")) << errors.first().toStdString();
}

TEST(SslCertificateFactory, EncryptedKeysOfEachKindLoadWithTheRightPassphrase)
{
    OpensslTool tool;
    const QByteArray passphrase = "s3cret passphrase";
    for (const QString kind : {"rsa:2048", "ec:P-384"}) {
        // "rsa:2048" becomes "rsa-2048", which serves as the file name and as the certificate's
        // common name.
        const QString name = QString(kind).replace(':', '-');
        ASSERT_TRUE(tool.makeSelfSigned(name, kind, passphrase));
        LogCapture log;
        QList<QString> errors;
        const SslCertificate result = SslCertificateFactory::createFromFile(tool.path(name + ".pem"),
                                                                            tool.path(name + ".key"), passphrase,
                                                                            &errors);
        // An ASSERT, because the checks below use the certificate and key of the result.
        ASSERT_FALSE(result.isNull()) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty());
        // The expected certificate is parsed straight from the file, without the factory.
        EXPECT_EQ(result.certificate(), QSslCertificate(tool.read(name + ".pem")));
        EXPECT_EQ(result.privateKey().algorithm(), kind.startsWith("rsa") ? QSsl::Rsa : QSsl::Ec);
        EXPECT_EQ(result.privateKey().type(), QSsl::PrivateKey);
        // The exported key is clear PEM: it reads back without any passphrase.
        const QByteArray pem = result.privateKey().toPem();
        EXPECT_TRUE(pem.contains("PRIVATE KEY"));
        // Both encrypted PEM forms carry this word, PKCS#8 in its BEGIN line and the traditional
        // form in its Proc-Type header, so its absence rules out either one.
        EXPECT_FALSE(pem.contains("ENCRYPTED"));
        EXPECT_FALSE(QSslKey(pem, result.privateKey().algorithm()).isNull());
        // Neither the passphrase nor key material reaches the log.
        for (const LogCapture::Line &line : log.lines()) {
            EXPECT_FALSE(line.text.contains(QString::fromUtf8(passphrase)));
            EXPECT_FALSE(line.text.contains("PRIVATE KEY"));
        }
    }
}

TEST(SslCertificateFactory, WrongOrMissingPassphraseFailsWithOpensslReasons)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned("server", "ec:P-256", "right"));
    const QByteArray certificate = tool.read("server.pem");
    const QByteArray key = tool.read("server.key");
    // No passphrase must not fall back to a terminal prompt: it simply fails.
    for (const QByteArray &passphrase : {QByteArray("wrong"), QByteArray()}) {
        LogCapture log;
        QList<QString> errors;
        EXPECT_TRUE(SslCertificateFactory::createFromPem(certificate, key, passphrase, &errors).isNull());
        // Only the presence of a reason is checked, not its wording.
        EXPECT_FALSE(errors.isEmpty());
        EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
    }
    // The same bytes load with the right passphrase, so the passphrase alone caused the failures
    // above.
    EXPECT_FALSE(SslCertificateFactory::createFromPem(certificate, key, "right", nullptr).isNull());
}

TEST(SslCertificateFactory, PemWithoutCertificateOrKeyFails)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned("server", "ec:P-256"));
    const QByteArray certificate = tool.read("server.pem");
    const QByteArray key = tool.read("server.key");
    // Each row spoils one half and keeps the other good: nothing at all, PEM markers around a body
    // that does not decode, and, in the last row, a valid certificate where the key should be.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {QByteArray(), key},
        {"-----BEGIN CERTIFICATE-----\ngarbage\n-----END CERTIFICATE-----\n", key},
        {certificate, QByteArray()},
        {certificate, certificate},
    };
    for (const auto &[certificateBytes, keyBytes] : cases) {
        QList<QString> errors;
        EXPECT_TRUE(SslCertificateFactory::createFromPem(certificateBytes, keyBytes, {}, &errors).isNull());
        EXPECT_FALSE(errors.isEmpty());
    }
}

TEST(SslCertificateFactory, ChainFileYieldsItsFirstCertificate)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeChain("leaf"));
    const SslCertificate result =
        SslCertificateFactory::createFromFile(tool.path("leaf.pem"), tool.path("leaf.key"), {}, nullptr);
    ASSERT_FALSE(result.isNull());
    // leaf.pem holds the leaf and then its CA, while leaf.leaf.pem holds the leaf alone. Had the
    // second certificate been taken, the common name below would be "leaf-ca".
    EXPECT_EQ(result.certificate(), QSslCertificate(tool.read("leaf.leaf.pem")));
    EXPECT_EQ(result.certificate().subjectInfo(QSslCertificate::CommonName), QStringList{"leaf"});
}

TEST(SslCertificateFactory, SelfSignedIsRsa4096Sha384ForThreeYears)
{
    QList<QString> errors;
    // Making a 4096-bit RSA key can take seconds, so the start date is checked against the time
    // before and after the call rather than against one moment.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const SslCertificate result = SslCertificateFactory::createSelfSigned(&errors);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_FALSE(result.isNull()) << errors.join('\n').toStdString();
    const QSslCertificate &certificate = result.certificate();
    // Qt gives the serial number as hex text, so this is the number 1.
    EXPECT_EQ(certificate.serialNumber(), QByteArray("01"));
    EXPECT_TRUE(certificate.subjectInfoAttributes().isEmpty());
    EXPECT_TRUE(certificate.issuerInfoAttributes().isEmpty());
    // With no subject and no extensions the certificate names no host, so a peer that checks host
    // names finds nothing to match.
    EXPECT_EQ(certificate.extensions().size(), 0);
    const qint64 start = certificate.effectiveDate().toSecsSinceEpoch();
    // Certificate dates hold whole seconds; one second of slack on each side absorbs the rounding.
    EXPECT_GE(start, before - 1);
    EXPECT_LE(start, after + 1);
    // 3 years of 365 days: 1095 * 86400 = 94608000 seconds, with no leap day counted.
    EXPECT_EQ(certificate.expiryDate().toSecsSinceEpoch() - start, 94608000);
    EXPECT_EQ(result.privateKey().algorithm(), QSsl::Rsa);
    // Lengths are in bits; the certificate's public key must have the same size as the private
    // one.
    EXPECT_EQ(result.privateKey().length(), 4096);
    EXPECT_EQ(certificate.publicKey().length(), 4096);
    // The signature algorithm is looked up in openssl's text, which names the hash and the key
    // type together.
    EXPECT_TRUE(certificateText(certificate).contains("sha384WithRSAEncryption"));
}

} // namespace
