// What the real program tells a person at start-up, above all when it cannot start: the address it listens on
// (and a listen host it refuses), the storage folder it may not write, the process that holds the database lock, a
// file that is no database, an account command that failed or was not carried out, and the lines of the log files
// and the mobile pushes, each said once.
#include "database_lock.h"
#include "process_helpers.h"
#include "test_timing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

class StartUpDiagnosticsTest : public ::testing::Test
{
protected:
    // A small certificate made once: a server that really listens then does not make its own 4,096-bit key.
    static void SetUpTestSuite()
    {
        s_certificates = new QTemporaryDir;
        const ProcessResult made =
            runProcess(QStringLiteral("openssl"),
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", s_certificates->filePath("key.pem"),
                        "-out", s_certificates->filePath("cert.pem"), "-subj", "/CN=localhost", "-days", "30"});
        ASSERT_EQ(made.exitCode, 0) << made.standardError.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_certificates;
        s_certificates = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Other users may pass through, so that a server run as another user reaches the folders inside.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                              | QFileDevice::ExeGroup));
    }

    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storage()); }

    static QStringList arguments(const QString &listen, const QString &storageDir)
    {
        return {QStringLiteral("--listen"),          listen,
                QStringLiteral("--storage-dir"),     storageDir,
                QStringLiteral("--ssl-certificate"), s_certificates->filePath(QStringLiteral("cert.pem")),
                QStringLiteral("--ssl-private-key"), s_certificates->filePath(QStringLiteral("key.pem"))};
    }
    QStringList arguments(const QString &listen = QStringLiteral("127.0.0.1:0")) const
    {
        return arguments(listen, storage());
    }

    static ProcessResult runServer(const QStringList &arguments, const QByteArray &standardInput = QByteArray())
    {
        return runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM), arguments, serverEnvironment(), standardInput);
    }

    // The server run as a user that may not write what root owns. Root passes every permission check, so as root
    // the server runs as "nobody"; another user gets nothing to change.
    static ProcessResult runServerWithoutRoot(const QStringList &arguments)
    {
        if (::geteuid() != 0)
            return runServer(arguments);
        return runProcess(QStringLiteral("setpriv"),
                          QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                      QStringLiteral("--clear-groups"), QStringLiteral(TESMAR_SERVER_PROGRAM)}
                              + arguments,
                          serverEnvironment());
    }

    static int occurrences(const QString &text, const QString &part) { return int(text.count(part)); }

    static QTemporaryDir *s_certificates;
    QTemporaryDir m_dir;
};

QTemporaryDir *StartUpDiagnosticsTest::s_certificates = nullptr;

// Read-only for everyone: the server's user may read and pass through, but not create anything inside.
void makeReadOnly(const QString &path)
{
    ASSERT_TRUE(QFile::setPermissions(path,
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
}

TEST_F(StartUpDiagnosticsTest, AHostNameListensOnItsAddressOnlyAndTheLogSaysWhere)
{
    const quint16 port = freeLocalPort();
    ServerProcess server(arguments(QStringLiteral("localhost:%1").arg(port))
                         << QStringLiteral("--log-dir") << m_dir.filePath(QStringLiteral("logs")));
    const QString listening = QStringLiteral("Listening on 127.0.0.1:%1 ").arg(port);
    ASSERT_TRUE(server.waitForOutput(listening, waitCeilingMs(60000))) << server.output().toStdString();
    EXPECT_TRUE(server.output().contains(QStringLiteral(
        "The listen host \"localhost\" resolves to 127.0.0.1; the server listens on that address only.")));

    // Not on every interface: another address of the machine refuses a connection to the port. (A listen of the
    // test's own there could meet a socket of another test that happens to hold the same port.)
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    EXPECT_FALSE(other.waitForConnected(waitCeilingMs(10000)));
    EXPECT_EQ(other.error(), QAbstractSocket::ConnectionRefusedError) << other.errorString().toStdString();

    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    // The log files are said once, as they are.
    EXPECT_EQ(occurrences(result.output(), QStringLiteral("Logs write to a log files are:")), 1)
        << result.output().toStdString();
    EXPECT_EQ(occurrences(result.output(), QStringLiteral("Logs write to a log files are: ENABLED")), 1);
}

TEST_F(StartUpDiagnosticsTest, AListenHostThatIsNoAddressOfTheMachineEndsTheStartUp)
{
    struct Case {
        QString listen;
        QString error;
    };
    const QList<Case> cases = {
        {QStringLiteral("999.1.1.1:7777"),
         QStringLiteral("Invalid '--listen' option: \"999.1.1.1\" is not a valid IP address.")},
        {QStringLiteral("::ffff::1:7777"),
         QStringLiteral("Invalid '--listen' option: \"::ffff::1\" is not a valid IP address.")},
        {QStringLiteral("no-such-host.invalid:7777"),
         QStringLiteral("Invalid '--listen' option: the host name \"no-such-host.invalid\" cannot be resolved (")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listen.toStdString());
        const ProcessResult result = runServer(arguments(c.listen));
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(c.error)) << result.output().toStdString();
        EXPECT_FALSE(result.output().contains(QStringLiteral("already in use")));
        // Refused before anything was made on disk.
        EXPECT_FALSE(QFileInfo::exists(storage()));
    }
}

// Each cause of a folder the server may not write has its own line and advice, read from the system: the folder
// belongs to another user, or it is the server user's own but its permissions leave that user out.
TEST_F(StartUpDiagnosticsTest, AStorageFolderTheServerMayNotWriteIsNamedWithItsCause)
{
    const bool asRoot = ::geteuid() == 0;
    const QString otherUser = asRoot ? QStringLiteral("\"%1\" belongs to user \"root\" (uid 0), and the server runs as "
                                                      "user \"nobody\" (uid 65534). Give it to the user that runs "
                                                      "the server (chown), or choose another storage folder with "
                                                      "--storage-dir.")
                                     : QString();
    // The folder is made 0555; a start that cannot take the lock changes nothing in it, its access included.
    const QString ownFolder = QStringLiteral("\"%1\" belongs to the user that runs the server, but its permissions "
                                             "(0555) do not let that user write to it. Give its owner write access "
                                             "(chmod u+w), or choose another storage folder with --storage-dir.");
    const QString lockFile = DatabaseLock::lockFilePath(database());
    ASSERT_TRUE(QDir().mkpath(storage()));
    makeReadOnly(storage());
    {
        SCOPED_TRACE("the folder exists, but its lock file cannot be made there");
        const ProcessResult result = runServerWithoutRoot(arguments());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(
            QStringLiteral("Cannot take the database lock: the lock file \"%1\" cannot be created in \"%2\". ")
                    .arg(lockFile, storage())
                + (asRoot ? otherUser : ownFolder).arg(storage())))
            << result.output().toStdString();
        EXPECT_FALSE(result.output().contains(QStringLiteral("Database is locked")));
    }
    {
        SCOPED_TRACE("the folder is to be made inside one the server may not write");
        const QString inner = storage() + QStringLiteral("/inner");
        const ProcessResult result = runServerWithoutRoot(arguments(QStringLiteral("127.0.0.1:0"), inner));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("Cannot create directory: \"%1\"").arg(inner)))
            << result.output().toStdString();
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("Permission denied on \"%1\": ").arg(inner)
                                                  + (asRoot ? otherUser : ownFolder).arg(storage())))
            << result.output().toStdString();
        EXPECT_FALSE(QFileInfo::exists(inner));
    }
    if (asRoot) {
        SCOPED_TRACE("the folder is the server user's own, without write permission");
        ASSERT_EQ(::chown(QFile::encodeName(storage()).constData(), 65534, 65534), 0);
        const ProcessResult result = runServerWithoutRoot(arguments());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(ownFolder.arg(storage()))) << result.output().toStdString();
        EXPECT_FALSE(result.standardError.contains(QStringLiteral("belongs to user")));
    }
}

// A storage folder on a file system mounted read-only is named as such, never as a permission problem, and the
// database file stays as it was.
TEST_F(StartUpDiagnosticsTest, AReadOnlyFileSystemIsNamedAndTheDatabaseKept)
{
    const QString mountPoint = m_dir.filePath(QStringLiteral("mounted"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const ProcessResult mounted =
        runProcess(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16m", "tmpfs", mountPoint});
    if (mounted.exitCode != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here, so no read-only file system can be made: "
                     << mounted.standardError.toStdString();
    struct Unmount {
        QString path;
        ~Unmount() { runProcess(QStringLiteral("umount"), {path}); }
    } unmount {mountPoint};

    const QString storageDir = mountPoint + QStringLiteral("/storage");
    const QString databaseFile = DatabaseLock::databaseFilePath(storageDir);
    ASSERT_TRUE(QDir().mkpath(storageDir));
    ASSERT_EQ(sqlite3(databaseFile, QStringLiteral("CREATE TABLE kept (v TEXT); INSERT INTO kept VALUES ('x');")),
              QString());
    const auto checksum = [&databaseFile] {
        QFile file(databaseFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = checksum();
    const ProcessResult remounted = runProcess(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint});
    ASSERT_EQ(remounted.exitCode, 0) << remounted.standardError.toStdString();

    struct Case {
        const char *name;
        QString storageDir;
        QString line;
    };
    const QString readOnly = QStringLiteral("The file system of \"%1\" is mounted read-only. Mount it read-write, or "
                                            "choose a storage folder on another file system with --storage-dir.");
    const QList<Case> cases = {
        {"the storage folder with its database", storageDir,
         QStringLiteral("Cannot take the database lock: the lock file \"%1\" cannot be created in \"%2\". ")
                 .arg(DatabaseLock::lockFilePath(databaseFile), storageDir)
             + readOnly.arg(storageDir)},
        {"a storage folder still to be made", storageDir + QStringLiteral("/new"),
         QStringLiteral("Read-only file system on \"%1/new\": ").arg(storageDir) + readOnly.arg(storageDir)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root included: a read-only mount refuses everyone.
        const ProcessResult result = runServer(arguments(QStringLiteral("127.0.0.1:0"), c.storageDir));
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardError.contains(c.line)) << result.output().toStdString();
        EXPECT_FALSE(result.output().contains(QStringLiteral("ermission denied"))) << result.output().toStdString();
        EXPECT_FALSE(result.output().contains(QStringLiteral("Give the user"))) << result.output().toStdString();
    }
    EXPECT_EQ(checksum(), before);
}

TEST_F(StartUpDiagnosticsTest, ADatabaseFileTheServerMayNotOpenIsNamed)
{
    ASSERT_TRUE(QDir().mkpath(storage()));
    ASSERT_EQ(sqlite3(database(), QStringLiteral("CREATE TABLE kept (v TEXT); INSERT INTO kept VALUES ('x');")),
              QString());
    // The folder is the server's; the database file is not, and only its owner may read it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(storage()).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::setPermissions(database(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        ASSERT_TRUE(QFile::setPermissions(database(), QFileDevice::Permissions()));
    }

    const ProcessResult result = runServerWithoutRoot(arguments());
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    // Root's file in the folder of the server's user; as another user, the user's own file without permissions.
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("Cannot open \"%1\" for reading and writing: Permission denied. \"%1\" belongs to ").arg(database())
        + (::geteuid() == 0 ? QStringLiteral("user \"root\" (uid 0), and the server runs as user \"nobody\"")
                            : QStringLiteral("the user that runs the server, but its permissions (0000)"))))
        << result.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(DatabaseLock::lockFilePath(database())));
    EXPECT_EQ(sqlite3(database(), QStringLiteral("SELECT v FROM kept")), QStringLiteral("x"));
}

TEST_F(StartUpDiagnosticsTest, AFileThatIsNoDatabaseIsNamedAndKept)
{
    ASSERT_TRUE(QDir().mkpath(storage()));
    const QByteArray content = QByteArray("notes, not a database\n").repeated(200);
    {
        QFile file(database());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const ProcessResult result = runServer(arguments());
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("\"%1\" is not a database, or a damaged one: the server cannot use it. Move it aside")
            .arg(database())))
        << result.output().toStdString();
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("put back a backup")));
    QFile file(database());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    EXPECT_FALSE(QFileInfo::exists(DatabaseLock::lockFilePath(database())));
}

TEST_F(StartUpDiagnosticsTest, AHeldLockNamesItsProcessAndKeepsTheAccountCommandFromRunning)
{
    ASSERT_TRUE(QDir().mkpath(storage()));
    const auto lock = DatabaseLock::tryLock(database());
    ASSERT_TRUE(lock);
    const ProcessResult result =
        runServer(arguments() << QStringLiteral("--change-password") << QStringLiteral("--username")
                              << QStringLiteral("admin") << QStringLiteral("--password") << QStringLiteral("-"),
                  "n3w-password\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("Database is locked by another process. Process %1").arg(::getpid())))
        << result.output().toStdString();
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("holds the lock file \"%1\"").arg(DatabaseLock::lockFilePath(database()))));
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("The account command --change-password was not carried out: the server could not start (see "
                       "above). The account commands need the database to themselves: stop the running server, run "
                       "the command, then start the server again.\n")))
        << result.standardError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(database()));
}

TEST_F(StartUpDiagnosticsTest, AFailedAccountCommandIsToldOnStandardErrorAndTheServerStarts)
{
    ServerProcess server(arguments() << QStringLiteral("--change-password") << QStringLiteral("--username")
                                     << QStringLiteral("nobody-here") << QStringLiteral("--password")
                                     << QStringLiteral("-"),
                         serverEnvironment(), "n3w-password\n");
    ASSERT_TRUE(server.waitForOutput(QStringLiteral("Listening on 127.0.0.1:"), waitCeilingMs(60000)))
        << server.output().toStdString();
    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    EXPECT_TRUE(result.standardError.contains(
        QStringLiteral("\nThe account command --change-password failed: User with username: nobody-here not found. "
                       "The server starts all the same, without the change.\n")))
        << result.standardError.toStdString();
    // Said once at start, while the push-token service is the placeholder; the log files once, as they are.
    EXPECT_EQ(occurrences(result.output(),
                          QStringLiteral("Push notifications are enabled in the server settings, but none goes "
                                         "through the push-token service: none is configured "
                                         "(https://pushtoken.tesmar.example is a placeholder).")),
              1)
        << result.output().toStdString();
    EXPECT_FALSE(result.output().contains(QStringLiteral("Can't access the pushtoken API")));
    EXPECT_EQ(occurrences(result.output(), QStringLiteral("Logs write to a log files are:")), 1);
    EXPECT_EQ(occurrences(result.output(), QStringLiteral("Logs write to a log files are: DISABLED")), 1);
}

} // namespace
