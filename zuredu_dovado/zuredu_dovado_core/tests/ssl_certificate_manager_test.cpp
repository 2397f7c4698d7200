/*
 * Checks which certificate SslCertificateManager serves: the one from the configured files if they
 * are usable, else the self-signed one stored as a server property, else a newly made one that is
 * then stored. The suite makes three PEM pairs once with the openssl command. A test puts some of
 * them into the property or into files of its own temporary directory, builds a manager and
 * compares what it serves with the PEM bytes. Engine events show whether the property was written,
 * and captured log lines show the reason for a choice. The last test keeps one manager alive while
 * its files change.
 */
#include "ssl_certificate_manager.h"

#include "engine_fixture.h"
#include "log_capture.h"

#include "file_watcher.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_property_engine.h"
#include "ssl_certificate_factory.h"
#include "test_timing.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QTest>

#include <array>

namespace {

// A certificate and its RSA key as PEM, made by the openssl command; `encryptedKey` is the same key under
// kPassword. The keys are short, to be made quickly: nothing here depends on their strength.
struct PemPair
{
    QByteArray certificate;
    QByteArray key;
    QByteArray encryptedKey;
};

const QString kPassword = QStringLiteral("pass-phrase-1");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A command that cannot start, runs into the time limit, crashes or ends with a code other than 0
// counts as failed. The channels are merged so that the failure message also carries what openssl
// wrote to its error output. ADD_FAILURE is used because the fatal assertions cannot stand in a
// function that returns a value.
bool runOpenssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    const bool ok = process.waitForFinished(waitCeilingMs(60000)) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAll().toStdString();
    return ok;
}

// The second command reads the key file the first one wrote, so their order is fixed: -nodes
// leaves that key plain, and pkey writes the same key again under kPassword. The result holds the
// bytes, not the paths, so the directory may go away afterwards. If a command fails, the arrays it
// should have filled can be empty.
PemPair makePemPair(const QString &directory, const QString &name)
{
    const QString certificatePath = directory + QLatin1Char('/') + name + QStringLiteral(".crt");
    const QString keyPath = directory + QLatin1Char('/') + name + QStringLiteral(".key");
    const QString encryptedKeyPath = directory + QLatin1Char('/') + name + QStringLiteral(".enc.key");
    EXPECT_TRUE(runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:1024"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                            QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                            QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath}));
    EXPECT_TRUE(runOpenssl({QStringLiteral("pkey"), QStringLiteral("-in"), keyPath, QStringLiteral("-aes256"),
                            QStringLiteral("-passout"), QStringLiteral("pass:") + kPassword, QStringLiteral("-out"),
                            encryptedKeyPath}));
    return {readFile(certificatePath), readFile(keyPath), readFile(encryptedKeyPath)};
}

// Compares decoded objects, not PEM text, so differences in formatting do not matter. The expected
// key is decoded without a pass phrase and must therefore be given in plain form, even when the
// manager read it from an encrypted file.
bool serves(const SslCertificate &served, const QByteArray &certificatePem, const QByteArray &keyPem)
{
    return !served.isNull() && served.certificate() == QSslCertificate(certificatePem, QSsl::Pem)
        && served.privateKey() == QSslKey(keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
}

bool serves(const SslCertificate &served, const PemPair &pair)
{
    return serves(served, pair.certificate, pair.key);
}

} // namespace

class SslCertificateManagerTest : public EngineFixture
{
protected:
    static void SetUpTestSuite()
    {
        QTemporaryDir directory;
        ASSERT_TRUE(directory.isValid());
        for (size_t i = 0; i < s_pairs.size(); ++i)
            s_pairs[i] = makePemPair(directory.path(), QStringLiteral("pair%1").arg(i));
    }

    // A failed openssl run leaves the first pair's certificate empty. The fatal assertion then
    // keeps the test body from running and reporting misleading certificate mismatches.
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        ASSERT_FALSE(s_pairs[0].certificate.isEmpty());
    }

    // The maker is static and would outlive the test, while the lambda one test installs refers to
    // that test's local variables. It is replaced with an empty function here, whether or not the
    // test set one.
    void TearDown() override
    {
        SslCertificateManager::setSelfSignedMakerForTesting({});
        EngineFixture::TearDown();
    }

    ServerPropertyEngine *properties() const { return engine()->serverPropertyEngine(); }

    // Storing the property raises an engine event of its own; it is cleared so that a test sees
    // just the events its manager causes.
    void storeSelfSigned(const QByteArray &certificatePem, const QByteArray &keyPem)
    {
        properties()->setSelfSignedSslCertificateOptions(SelfSignedSslCertificateOptions(certificatePem, keyPem));
        events().clear();
    }

    QString certificatePath() const { return m_files.filePath(QStringLiteral("server.crt")); }
    QString keyPath() const { return m_files.filePath(QStringLiteral("server.key")); }

    // Each write gets a modification time of its own, later than any before, so a poll always sees it.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ++m_writes;
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(m_writes),
                                     QFileDevice::FileModificationTime));
    }

    void writeFiles(const QByteArray &certificatePem, const QByteArray &keyPem)
    {
        writeFile(certificatePath(), certificatePem);
        writeFile(keyPath(), keyPem);
    }

    SslCertificateFileOptions fileOptions(const QString &password = QString()) const
    {
        return SslCertificateFileOptions(certificatePath(), keyPath(), password);
    }

    // The reload comes some time after a file changes, so the event loop has to run meanwhile.
    // Returns as soon as the pair is served, or false when the time is up.
    static bool waitUntilServes(const SslCertificateManager &manager, const PemPair &pair)
    {
        return QTest::qWaitFor([&] { return serves(manager.sslCertificate(), pair); }, waitCeilingMs(5000));
    }

    // Shared by the suite because making keys is slow. The tests give the pairs different roles,
    // for example files, stored certificate and foreign key, so a served certificate tells where
    // it came from.
    static std::array<PemPair, 3> s_pairs;
    QTemporaryDir m_files;
    // Seconds added to the current time for the next write: the second write asks for a time two
    // seconds ahead. Without the growing offset, two quick writes could end up with equal times.
    int m_writes = 0;
};

std::array<PemPair, 3> SslCertificateManagerTest::s_pairs;

TEST_F(SslCertificateManagerTest, WithoutFilesTheFirstStartMakesAndStoresACertificateThatLaterStartsServe)
{
    LogCapture log;
    SslCertificate made;
    {
        // The block ends this manager before reopen() replaces the engine it was given. The
        // certificate is copied out to be compared after the restart.
        SslCertificateManager first(SslCertificateFileOptions(), engine(), nullptr);
        made = first.sslCertificate();
        ASSERT_FALSE(made.isNull());
        EXPECT_TRUE(first.findChildren<FileWatcher *>().isEmpty());
    }
    const SelfSignedSslCertificateOptions stored = properties()->selfSignedSslCertificateOptions();
    ASSERT_FALSE(stored.isNull());
    EXPECT_TRUE(stored.privateKeyInPem().startsWith("-----BEGIN")) << "stored without a pass phrase";
    // The stored key is decoded here without a pass phrase, so this also proves that a later start
    // can read it back.
    EXPECT_TRUE(serves(made, stored.caCertificateInPem(), stored.privateKeyInPem()));
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("ServerPropertyChangedEngineEvent")});
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("A new self-signed SSL certificate created successfully.")));
    EXPECT_FALSE(log.contains(QStringLiteral("PRIVATE KEY"))) << log.text().toStdString();

    // A restart: the same database file, a new engine over it.
    reopen();
    // Drops what the first start and the reopening left, so the checks below speak of the second
    // manager alone.
    events().clear();
    log.clear();
    SslCertificateManager second(SslCertificateFileOptions(), engine(), nullptr);
    EXPECT_TRUE(second.sslCertificate().certificate() == made.certificate());
    EXPECT_TRUE(second.sslCertificate().privateKey() == made.privateKey());
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(log.contains(QtInfoMsg,
                             QStringLiteral("The saved self-signed SSL certificate successfully read from local storage.")));
    EXPECT_FALSE(log.contains(QStringLiteral("Creating a new self-signed SSL certificate")));
}

TEST_F(SslCertificateManagerTest, AStoredCertificateThatDoesNotReadBackIsReplacedAndTheNewOneStored)
{
    struct Case
    {
        const char *name;
        QByteArray certificate;
        QByteArray key;
    };
    const PemPair &pair = s_pairs[0];
    // The making itself is the test above's; here a certificate made beforehand stands for a new one.
    const PemPair &made = s_pairs[1];
    int makings = 0;
    // Counts the makings and hands out the second pair, so the test can tell a replacement from
    // the broken first pair without generating a key.
    SslCertificateManager::setSelfSignedMakerForTesting([&] {
        ++makings;
        return SslCertificateFactory::createFromPem(made.certificate, made.key, {}, nullptr);
    });
    // Each row spoils one half of the first pair. The encrypted key is valid PEM, but the property
    // holds just a certificate and a key, with no pass phrase to open it.
    const QList<Case> cases = {
        {"certificate is not PEM", QByteArrayLiteral("not a certificate"), pair.key},
        {"key is not PEM", pair.certificate, QByteArrayLiteral("not a key")},
        {"key needs a pass phrase", pair.certificate, pair.encryptedKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be repeated for each case, as the manager of the previous round replaced the
        // broken certificate with a good one.
        storeSelfSigned(c.certificate, c.key);
        LogCapture log;
        const int makingsBefore = makings;

        SslCertificateManager manager(SslCertificateFileOptions(), engine(), nullptr);

        EXPECT_EQ(makings, makingsBefore + 1);
        ASSERT_FALSE(manager.sslCertificate().isNull());
        EXPECT_FALSE(manager.sslCertificate().certificate() == QSslCertificate(pair.certificate, QSsl::Pem));
        EXPECT_TRUE(serves(manager.sslCertificate(), made));
        const SelfSignedSslCertificateOptions stored = properties()->selfSignedSslCertificateOptions();
        // What is served must also be what was stored, otherwise the next start would serve a
        // different certificate.
        EXPECT_TRUE(serves(manager.sslCertificate(), stored.caCertificateInPem(), stored.privateKeyInPem()));
        EXPECT_EQ(events().names(), QStringList{QStringLiteral("ServerPropertyChangedEngineEvent")});
        EXPECT_TRUE(log.contains(QtCriticalMsg,
                                 QStringLiteral("Invalid self-signed SSL certificate from local storage. Creating new one.")));
    }
}

TEST_F(SslCertificateManagerTest, UsableFilesAreServedAndNothingIsStored)
{
    struct Case
    {
        const char *name;
        QByteArray key;
        QString password;
    };
    const PemPair &pair = s_pairs[0];
    const QList<Case> cases = {
        {"plain key", pair.key, QString()},
        {"key under its password", pair.encryptedKey, kPassword},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(pair.certificate, c.key);
        LogCapture log;

        SslCertificateManager manager(fileOptions(c.password), engine(), nullptr);

        EXPECT_TRUE(serves(manager.sslCertificate(), pair));
        // One watcher for the certificate and one for the key. They are children of the manager
        // and go with it before the next case rewrites the files.
        EXPECT_EQ(manager.findChildren<FileWatcher *>().size(), 2);
        EXPECT_TRUE(properties()->selfSignedSslCertificateOptions().isNull());
        EXPECT_TRUE(events().isEmpty());
        EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("SSL certificate loaded successfully from file: ")
                                                + quoted(certificatePath())));
        EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
    }
}

TEST_F(SslCertificateManagerTest, UnusableFilesFallBackToTheStoredSelfSignedCertificate)
{
    struct Case
    {
        const char *name;
        // A null array means that the file is not written at all; the row with a missing file uses
        // QByteArray() for it.
        QByteArray certificate; // null: no file
        QByteArray key;         // null: no file
        QString password;
        QString reason;
    };
    const PemPair &files = s_pairs[0];
    const PemPair &selfSigned = s_pairs[1];
    // The rows go from missing files through unreadable contents to a pair whose halves are both
    // readable but do not match. A wrong pass phrase and a missing one are separate rows because
    // their reasons differ. The text for the wrong one stops early, as the log is searched for a
    // part of a line.
    const QList<Case> cases = {
        {"no certificate file", QByteArray(), files.key, QString(),
         QStringLiteral("SSL Certificate is not found by path: ") + certificatePath()},
        {"no key file", files.certificate, QByteArray(), QString(),
         QStringLiteral("SSL Private Key is not found by path: ") + keyPath()},
        {"certificate is not PEM", QByteArrayLiteral("not a certificate"), files.key, QString(),
         QStringLiteral("the certificate file holds no readable PEM certificate")},
        {"key is not PEM", files.certificate, QByteArrayLiteral("not a key"), QString(),
         QStringLiteral("the private key cannot be read")},
        {"wrong password", files.certificate, files.encryptedKey, QStringLiteral("wrong-phrase-2"),
         QStringLiteral("the private key cannot be read (a wrong password")},
        {"password missing", files.certificate, files.encryptedKey, QString(),
         QStringLiteral("the private key cannot be read (not a PEM private key, or one that needs a password)")},
        {"key of another pair", files.certificate, s_pairs[2].key, QString(),
         QStringLiteral("the private key does not belong to the certificate")},
    };
    storeSelfSigned(selfSigned.certificate, selfSigned.key);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous case would spoil this one: without the removal, "no key file"
        // would find the key that "no certificate file" wrote.
        QFile::remove(certificatePath());
        QFile::remove(keyPath());
        if (!c.certificate.isNull())
            writeFile(certificatePath(), c.certificate);
        if (!c.key.isNull())
            writeFile(keyPath(), c.key);
        LogCapture log;

        SslCertificateManager manager(fileOptions(c.password), engine(), nullptr);

        EXPECT_TRUE(serves(manager.sslCertificate(), selfSigned));
        EXPECT_TRUE(manager.servesSelfSigned());
        EXPECT_TRUE(events().isEmpty()) << "the stored certificate is kept";
        // One warning names the files and the reason, and nothing worse is logged.
        const QString warning = QStringLiteral("The certificate %1 with the key %2 cannot be used: ")
                                    .arg(certificatePath(), keyPath());
        // Counted by the part all reasons share, so a second warning about the same files would
        // fail here even with another reason.
        EXPECT_EQ(log.count(QtWarningMsg, warning), 1) << log.text().toStdString();
        EXPECT_TRUE(log.contains(QtWarningMsg, warning + c.reason)) << log.text().toStdString();
        EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
        EXPECT_TRUE(log.contains(QtInfoMsg,
                                 QStringLiteral("The saved self-signed SSL certificate successfully read from local storage.")));
        // An empty pass phrase is part of any text, so the search makes sense just for the row
        // that has one.
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(log.contains(c.password)) << log.text().toStdString();
        }
    }
}

TEST_F(SslCertificateManagerTest, ChangedFilesAreReloadedAndAnnouncedUntilTheyAreUsableAgain)
{
    const PemPair &first = s_pairs[0];
    const PemPair &second = s_pairs[1];
    const PemPair &selfSigned = s_pairs[2];
    // The stored pair differs from both file pairs, so serving it can only mean the fallback.
    storeSelfSigned(selfSigned.certificate, selfSigned.key);
    writeFiles(first.certificate, first.key);
    LogCapture log;
    SslCertificateManager manager(fileOptions(), engine(), nullptr);
    ASSERT_TRUE(serves(manager.sslCertificate(), first));
    const QList<FileWatcher *> watchers = manager.findChildren<FileWatcher *>();
    ASSERT_EQ(watchers.size(), 2);
    // Shortens the polling so that several polls fit into the limit of waitUntilServes.
    for (FileWatcher *watcher : watchers)
        watcher->setInterval(50);
    QSignalSpy changed(&manager, &SslCertificateManager::changed);

    // Both files replaced: one reload per watcher, the last one with both new files.
    writeFiles(second.certificate, second.key);
    EXPECT_TRUE(waitUntilServes(manager, second));
    // At least one, not exactly one, because either watcher can cause a reload of its own.
    EXPECT_GE(changed.count(), 1);

    // The certificate file deleted: the self-signed certificate, with the watchers still on.
    changed.clear();
    ASSERT_TRUE(QFile::remove(certificatePath()));
    EXPECT_TRUE(waitUntilServes(manager, selfSigned));
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(manager.servesSelfSigned());
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("The certificate %1 with the key %2 cannot be used: SSL "
                                                          "Certificate is not found by path: %1.")
                                               .arg(certificatePath(), keyPath())))
        << log.text().toStdString();

    // Repaired: the files again.
    changed.clear();
    // Both files are needed: the key file still holds the second pair's key, which does not belong
    // to the first certificate. Until the key is written too, the two files cannot be used
    // together.
    writeFile(certificatePath(), first.certificate);
    writeFile(keyPath(), first.key);
    EXPECT_TRUE(waitUntilServes(manager, first));
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(manager.servesSelfSigned());
    EXPECT_TRUE(events().isEmpty()) << "the stored certificate is only read";
}
