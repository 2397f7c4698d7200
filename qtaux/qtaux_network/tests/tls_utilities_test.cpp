/*
 * Tests the helpers around TLS and addresses: IPv4 text conversion, texts for SSL errors, the
 * compiled-in certificate files and the loader of CA certificates. Certificates for the loader
 * tests are made on the spot with the openssl tool, and captured log messages show which path the
 * loader took. The last test extends the default SSL configuration, which belongs to the whole
 * process and stays extended for whatever runs after it.
 */
#include "ca_certificate_loader.h"
#include "impl/resources.h"
#include "ipv4_util.h"
#include "log_capture.h"
#include "openssl_tool.h"
#include "ssl_error_util.h"

#include <QFile>
#include <QSet>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

TEST(Ipv4Util, ParsesDottedQuadsAndRejectsMalformedOnes)
{
    const std::pair<const char *, qint64> cases[] = {
        {"10.0.0.1", 167772161},
        {"0.0.0.0", 0},
        {"255.255.255.255", 4294967295},
        {"192.168.1.20", 3232235796},
        {"256.0.0.1", -1},
        {"1.2.3", -1},
        {"1..2.3", -1},
        {"1.2.3.4.5", -1},
        {"1.2.3.x", -1},
        {"1.2.3.-1", -1},
        {"", -1},
    };
    for (const auto &[text, expected] : cases) {
        const Ipv4Util::NullableValue value = Ipv4Util::fromString(QString::fromLatin1(text));
        if (expected < 0) {
            EXPECT_TRUE(value.isNull()) << text;
            EXPECT_EQ(value.value(), 0u) << text;
        } else {
            EXPECT_FALSE(value.isNull()) << text;
            EXPECT_EQ(value.value(), quint32(expected)) << text;
            EXPECT_EQ(Ipv4Util::toString(value.value()), QString::fromLatin1(text));
        }
    }
}

TEST(SslErrorUtil, NamesAndTexts)
{
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::NoError), "NoError");
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::HostNameMismatch), "HostNameMismatch");
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::OcspStatusUnknown), "OcspStatusUnknown");
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::UnspecifiedError), "UnspecifiedError");
    // A value without a name comes out as its decimal number.
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::SslError(99)), "99");
    EXPECT_EQ(SslErrorUtil::errorName(QSslError::SslError(37)), "37");

    const QSslError expired(QSslError::CertificateExpired);
    // The description is taken from the error object, because Qt supplies that text and may
    // translate it.
    EXPECT_EQ(SslErrorUtil::toString(expired),
              "QSslError[error=CertificateExpired, errorString=" + expired.errorString() + "]");
    EXPECT_EQ(SslErrorUtil::toString(QList<QSslError>()), "{}");
    const QSslError selfSigned(QSslError::SelfSignedCertificate);
    // The list form reuses the single form and puts a comma only between entries, so the empty
    // list above is just the braces.
    EXPECT_EQ(SslErrorUtil::toString(QList<QSslError>{expired, selfSigned}),
              "{" + SslErrorUtil::toString(expired) + ", " + SslErrorUtil::toString(selfSigned) + "}");
}

TEST(Resources, HoldTheCompiledInCertificateFiles)
{
    const auto &resources = qtaux_network_impl::Resources::instance();
    // Only a lower bound, so the bundle can be renewed without touching the test. The chains below
    // are counted exactly and need a change here when their length changes.
    EXPECT_GT(QSslCertificate::fromData(resources.caBundle(), QSsl::Pem).size(), 100);
    EXPECT_EQ(QSslCertificate::fromData(resources.webServerChain(), QSsl::Pem).size(), 2);
    EXPECT_EQ(QSslCertificate::fromData(resources.cloudServerChain(), QSsl::Pem).size(), 2);
    // Starts with content so that a failed load which cleared the array would be noticed.
    QByteArray unknown("unchanged");
    EXPECT_FALSE(qtaux_network_impl::Resources::load("no_such_file.pem", &unknown));
    EXPECT_EQ(unknown, "unchanged");
}

TEST(CaCertificateLoader, DataGivesPemCertificatesThenDerOnes)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeChain("leaf"));
    const QByteArray chain = tool.read("leaf.pem");
    EXPECT_EQ(CaCertificateLoader::createCaCertificatesFromData(chain).size(), 2);

    ASSERT_TRUE(tool.run({"x509", "-in", "leaf.leaf.pem", "-outform", "DER", "-out", "leaf.der"}));
    // The same function gets DER bytes with no hint about the format, so it has to find that out
    // from the data.
    const QList<QSslCertificate> der = CaCertificateLoader::createCaCertificatesFromData(tool.read("leaf.der"));
    // Stops the test here on an empty list, on which first() must not be called.
    ASSERT_EQ(der.size(), 1);
    // Comparing with the PEM file the DER one was converted from shows that the right certificate
    // came out, not merely one.
    EXPECT_EQ(der.first(), QSslCertificate(tool.read("leaf.leaf.pem")));
    EXPECT_TRUE(CaCertificateLoader::createCaCertificatesFromData("no certificate here").isEmpty());
}

TEST(CaCertificateLoader, BundleFileFailuresAreLogged)
{
    OpensslTool tool;
    {
        // The inner scope ends this capture before the next one starts, so each count covers a
        // single load.
        LogCapture log;
        EXPECT_TRUE(CaCertificateLoader::createCaCertificatesFromBundleFile(tool.path("missing.pem")).isEmpty());
        EXPECT_EQ(log.count(QtWarningMsg, "Cannot read file:"), 1) << log.text().toStdString();
    }
    // Despite its name the file gets some text: it can be read but holds no certificate, which is
    // logged as critical, while an unreadable file is only a warning.
    QFile empty(tool.path("empty.pem"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("not a certificate\n");
    // Closing flushes the buffered text, so the loader, which opens the file by its path, sees it.
    empty.close();
    {
        LogCapture log;
        EXPECT_TRUE(CaCertificateLoader::createCaCertificatesFromBundleFile(tool.path("empty.pem")).isEmpty());
        EXPECT_EQ(log.count(QtCriticalMsg, "No ca-certificates created from bundle file:"), 1);
    }
    ASSERT_TRUE(tool.makeChain("leaf"));
    LogCapture log;
    EXPECT_EQ(CaCertificateLoader::createCaCertificatesFromBundleFile(tool.path("leaf.pem")).size(), 2);
    EXPECT_EQ(log.count(QtDebugMsg, "ca-certificates created from bundle bundle file:"), 1);
}

TEST(CaCertificateLoader, ExtendsTheDefaultConfigurationOnce)
{
    const QList<QSslCertificate> before = QSslConfiguration::defaultConfiguration().caCertificates();
    const QList<QSslCertificate> fromResources = CaCertificateLoader::createCaCertificatesFromAppResources();
    // With an empty list the loop over these certificates further down would pass without checking
    // anything.
    ASSERT_FALSE(fromResources.isEmpty());

    CaCertificateLoader::loadExtraCaCertificates();
    const QList<QSslCertificate> first = QSslConfiguration::defaultConfiguration().caCertificates();
    // The previous certificates keep their places; our own servers' chains are trusted now.
    ASSERT_GE(first.size(), before.size());
    EXPECT_EQ(first.mid(0, before.size()), before);
    for (const QSslCertificate &certificate : fromResources)
        EXPECT_TRUE(first.contains(certificate));
    // A set drops equal entries, so the sizes match only if the list holds no certificate twice.
    EXPECT_EQ(QSet<QSslCertificate>(first.begin(), first.end()).size(), first.size());

    // Capturing starts after the first load, so the counts below belong to the second call alone,
    // which must leave the list as it is.
    LogCapture log;
    CaCertificateLoader::loadExtraCaCertificates();
    EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates(), first);
    EXPECT_EQ(log.count(QtDebugMsg, "duplicated ca-certificates ignored."), 1) << log.text().toStdString();
    EXPECT_EQ(log.count(QtDebugMsg, QString::number(first.size())
                                        + " ca-certificates are currently in the default SSL configuration."),
              1);
}

} // namespace
