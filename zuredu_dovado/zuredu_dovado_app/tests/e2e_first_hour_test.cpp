// A new administrator's first hour with the real program: what --help tells, which database an account command
// works on, what a start that cannot listen leaves behind, the first administrator's password file once that
// password is changed, and what the log of a first start says. Each case reads the program's own output, files and
// exit code.
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"

#include "database_lock.h"
#include "initial_data_filler.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "test_timing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace {

const QString kProgram = QStringLiteral(TESMAR_SERVER_PROGRAM);

QStringList nonEmptyLines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class E2eFirstHourTest : public ::testing::Test
{
protected:
    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storage()); }
    QString passwordFile() const { return InitialDataFiller::adminPasswordFilePath(database()); }

    QStringList arguments(quint16 port) const
    {
        return QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("--storage-dir"), storage()}
        + testCertificateArguments();
    }

    QTemporaryDir m_dir;
};

// The help is read on a console: plain lines, every option with its default, the account commands with the storage
// folder they work on, and the password rule as the server applies it.
TEST_F(E2eFirstHourTest, TheHelpListsEveryOptionInPlainLines)
{
    const ProcessResult help = runProcess(kProgram, {QStringLiteral("--help")}, serverEnvironment());
    EXPECT_EQ(help.exitCode, 0);
    const QString text = help.standardOutput;
    EXPECT_FALSE(text.contains(QLatin1Char('\r'))) << text.toStdString();
    for (const char *option : {"--listen", "--storage-dir", "--ssl-certificate", "--ssl-private-key",
                               "--ssl-private-key-password", "--create-admin", "--change-password", "--run-as-service",
                               "--install-service", "--uninstall-service", "--start-service", "--username",
                               "--password", "--cloud", "--control-server", "--control-server-ca-file",
                               "--idle-timeout-in-sec", "--web-api-session-timeout", "--mobile-session-timeout",
                               "--test-data-filler-config", "--web-root-dir", "--log-dir", "--push-token-service",
                               "--allow-crash-simulation"}) {
        SCOPED_TRACE(option);
        EXPECT_TRUE(text.contains(QLatin1String(option) + QLatin1Char(' '))
                    || text.contains(QLatin1String(option) + QLatin1Char('\n')))
            << text.toStdString();
    }
    const QString flat = text.simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("Default: ./storage, in the folder the server is started from")))
        << text.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("a weak password is taken"))) << text.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("option The password"))) << text.toStdString();
    for (const char *command : {"--create-admin", "--change-password"}) {
        SCOPED_TRACE(command);
        bool named = false;
        for (const QString &line : nonEmptyLines(text)) {
            if (line.contains(QLatin1String(command)) && line.contains(QStringLiteral(" --listen ")))
                named = line.contains(QStringLiteral(" --storage-dir /var/lib/tesmar-server/storage "));
        }
        EXPECT_TRUE(named) << text.toStdString();
    }
    // The key may be an EC one, and the new administrator of the example has a name that a fresh server does not
    // hold already ("admin" is its first administrator).
    EXPECT_TRUE(flat.contains(QStringLiteral("(RSA or EC key, PEM encoding)"))) << text.toStdString();
    for (const QString &line : nonEmptyLines(text)) {
        if (line.contains(QStringLiteral("--create-admin")) && line.contains(QStringLiteral(" --listen "))) {
            EXPECT_FALSE(line.contains(QStringLiteral(" --username admin "))) << line.toStdString();
        }
    }

    SCOPED_TRACE("an invalid value is told without quotes around the message");
    const ProcessResult invalid =
        runProcess(kProgram, {QStringLiteral("--listen"), QStringLiteral("10.0.0.1")}, serverEnvironment());
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_TRUE(
        invalid.standardError.contains(QStringLiteral("Invalid '--listen' option. HOST:PORT format is expected: "
                                                      "an address or host name, a colon and a port number "
                                                      "from 0 to 65535, as 127.0.0.1:7777; '10.0.0.1' is not.")))
        << invalid.standardError.toStdString();
    EXPECT_FALSE(invalid.standardError.contains(QLatin1Char('"'))) << invalid.standardError.toStdString();
}

// An account command given a storage folder where there is no database yet makes one: the log says so as a
// warning, with the database's absolute path, beside the command's own line naming the same file. A second start
// says that it uses that database.
TEST_F(E2eFirstHourTest, AnAccountCommandSaysWhichDatabaseItMadeAndUsed)
{
    const quint16 port = freeLocalPort();
    const QString absoluteDatabase = QFileInfo(database()).absoluteFilePath();
    {
        ServerProcess server(arguments(port) << QStringLiteral("--create-admin") << QStringLiteral("--username")
                                             << QStringLiteral("grace") << QStringLiteral("--password")
                                             << QStringLiteral("-"),
                             serverEnvironment(), "abc\n");
        ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
        const ProcessResult result = server.stop(SIGTERM);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
        // A weak password passes, as it does in the clients' password changes.
        EXPECT_TRUE(result.output().contains(QStringLiteral("Admin account created. Username: grace")));
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("Created a new, empty database: ") + absoluteDatabase
                                                  + QStringLiteral(". The account command --create-admin works on "
                                                                   "it")))
            << result.output().toStdString();
        EXPECT_TRUE(result.output().contains(QStringLiteral("The account command --create-admin was carried out on "
                                                            "the database ")
                                             + absoluteDatabase))
            << result.output().toStdString();
    }
    ServerProcess again(arguments(port));
    ASSERT_TRUE(waitForTls(port, again)) << again.output().toStdString();
    const ProcessResult second = again.stop(SIGTERM);
    EXPECT_TRUE(second.output().contains(QStringLiteral("Using existing database: \"") + absoluteDatabase))
        << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(QStringLiteral("Created a new, empty database")));
}

// The program on a new storage folder, its certificate file a pipe that the start-up reads before it listens: the
// start is held there until the database's checkpoint thread has copied the new database's log into its file (the
// file grows past its first page), which a slow start meets by chance. Both channels in the order written.
ProcessResult runHeldAfterACheckpoint(const QString &storage, const QStringList &arguments,
                                      const QByteArray &standardInput)
{
    ProcessResult result;
    QTemporaryDir pipes;
    const QString certificatePipe = pipes.filePath(QStringLiteral("certificate.pem"));
    if (::mkfifo(QFile::encodeName(certificatePipe).constData(), 0600) != 0 || !QDir().mkpath(storage)) {
        ADD_FAILURE() << "no pipe or storage folder";
        return result;
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, QFile::encodeName(storage).constData(), IN_MODIFY) < 0) {
        ADD_FAILURE() << std::strerror(errno);
        return result;
    }
    // The output goes to a file: nobody reads a pipe while the start-up is held, and a full one would hold the
    // program in its log before the database is made.
    const QString outputFile = pipes.filePath(QStringLiteral("output"));
    QProcess program;
    program.setProcessEnvironment(serverEnvironment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(outputFile);
    const QString inputFile = pipes.filePath(QStringLiteral("input"));
    QFile input(inputFile);
    if (!input.open(QIODevice::WriteOnly) || input.write(standardInput) != standardInput.size()) {
        ADD_FAILURE() << "no input file";
        return result;
    }
    input.close();
    program.setStandardInputFile(inputFile);
    program.start(kProgram, arguments + QStringList{QStringLiteral("--ssl-certificate"), certificatePipe,
                                                    QStringLiteral("--ssl-private-key"),
                                                    QStringLiteral(TESMAR_TEST_SSL_PRIVATE_KEY)});
    EXPECT_TRUE(program.waitForStarted(waitCeilingMs(30000)));
    const QString database = DatabaseLock::databaseFilePath(storage);
    const QDeadlineTimer deadline(waitCeilingMs(60000));
    bool copied = false;
    while (!copied && !deadline.hasExpired()) {
        pollfd wait{watch, POLLIN, 0};
        if (::poll(&wait, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char events[4096];
        [[maybe_unused]] const ssize_t read = ::read(watch, events, sizeof events);
        copied = QFileInfo(database).size() > 4096;
    }
    ::close(watch);
    EXPECT_TRUE(copied) << "no checkpoint while the start-up was held";
    // Now the start-up goes on, with the certificate. The program opens the pipe as its reader once its start-up
    // reaches the certificate, which on a busy machine may come after the checkpoint: until then an open for
    // writing finds no reader (ENXIO) and is made again. A program that never gets there, or is gone, fails the
    // open at the ceiling and is ended instead of holding the test.
    QFile certificate(QStringLiteral(TESMAR_TEST_SSL_CERTIFICATE));
    EXPECT_TRUE(certificate.open(QIODevice::ReadOnly));
    const QByteArray pem = certificate.readAll();
    int pipe = -1;
    int openError = 0;
    E2eClient::waitFor(
        [&] {
            pipe = ::open(QFile::encodeName(certificatePipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            openError = errno;
            return pipe >= 0 || openError != ENXIO || program.state() == QProcess::NotRunning;
        },
        60000);
    EXPECT_GE(pipe, 0) << std::strerror(openError);
    if (pipe >= 0) {
        EXPECT_EQ(::write(pipe, pem.constData(), size_t(pem.size())), ssize_t(pem.size()));
        ::close(pipe);
    } else {
        program.kill();
    }
    EXPECT_TRUE(program.waitForFinished(waitCeilingMs(120000)));
    result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.crashed = program.exitStatus() != QProcess::NormalExit;
    QFile output(outputFile);
    EXPECT_TRUE(output.open(QIODevice::ReadOnly));
    result.standardOutput = QString::fromLocal8Bit(output.readAll());
    return result;
}

// A port that another program holds, or an address that is not the machine's, ends the first start before anything
// is filled into the new database: no account, neither the first ones nor the account command's, no password file,
// and the last log line says why it stops, also after the database's checkpoint thread has had work to tell of.
TEST_F(E2eFirstHourTest, AStartThatCannotListenFillsNothingAndEndsOnItsReason)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    // 192.0.2.1 is kept for documentation: no machine has it.
    const QString taken = QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort());
    const QString foreign = QStringLiteral("192.0.2.1:%1").arg(freeLocalPort());
    for (const QString &address : {taken, foreign}) {
        SCOPED_TRACE(address.toStdString());
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("storage"));
        const ProcessResult result = runHeldAfterACheckpoint(
            folder,
            {QStringLiteral("--listen"), address, QStringLiteral("--storage-dir"), folder,
             QStringLiteral("--create-admin"), QStringLiteral("--username"), QStringLiteral("grace"),
             QStringLiteral("--password"), QStringLiteral("-")},
            "s3cret!\n");
        EXPECT_EQ(result.exitCode, 1) << result.output().toStdString();
        EXPECT_TRUE(result.standardOutput.contains(QStringLiteral("The account command --create-admin was not "
                                                                  "carried out: the server could not start")))
            << result.standardOutput.toStdString();
        const QString database = DatabaseLock::databaseFilePath(folder);
        ASSERT_TRUE(QFileInfo::exists(database)) << result.output().toStdString();
        EXPECT_EQ(sqlite3(database, QStringLiteral("SELECT COUNT(*) FROM USER")), QStringLiteral("0"));
        EXPECT_FALSE(QFileInfo::exists(InitialDataFiller::adminPasswordFilePath(database)));
        // The log's own lines begin with their time; Qt's library messages, which the tests' environment switches
        // on, go on while the process ends.
        static const QRegularExpression logLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d+ "));
        const QStringList lines = nonEmptyLines(result.standardOutput).filter(logLine);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().contains(QStringLiteral("The server cannot listen on %1").arg(address)))
            << result.standardOutput.toStdString();
        // The checkpoint thread's line is there, before it.
        EXPECT_EQ(lines.filter(QStringLiteral("The database's log is copied into its file")).size(), 1)
            << result.standardOutput.toStdString();
    }

    SCOPED_TRACE("once the port is free, the next start fills the database");
    const QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("storage"));
    ASSERT_EQ(runHeldAfterACheckpoint(folder,
                                      {QStringLiteral("--listen"), taken, QStringLiteral("--storage-dir"), folder},
                                      {})
                  .exitCode,
              1);
    const quint16 port = occupant.serverPort();
    occupant.close();
    ServerProcess server(QStringList{QStringLiteral("--listen"), taken, QStringLiteral("--storage-dir"), folder}
                         + testCertificateArguments());
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    const QString database = DatabaseLock::databaseFilePath(folder);
    EXPECT_TRUE(QFileInfo::exists(InitialDataFiller::adminPasswordFilePath(database)));
    EXPECT_EQ(server.stop(SIGTERM).exitCode, 0);
    EXPECT_EQ(sqlite3(database, QStringLiteral("SELECT COUNT(*) FROM USER")), QStringLiteral("3"));
}

// The password file holds the first administrator's password only as long as it is that account's password: a
// change through a client deletes it at once, a change by the account command at the next start.
TEST_F(E2eFirstHourTest, ThePasswordFileGoesWithThePassword)
{
    {
        OwnServer server(storage());
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ASSERT_TRUE(QFileInfo::exists(passwordFile()));
        auto admin = server.loginAsAdmin();
        const auto changed = admin->call<SetUserPasswordResponse>(SetUserPasswordRequest(
            admin->nextRequestId(), admin->userId(), server.adminPassword(), QStringLiteral("n3w-Secret!")));
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->error().errorCode(), 0) << changed->error().errorText().toStdString();
        EXPECT_TRUE(server.isRunning());
        // The change ends the administrator's own sessions from its commit, so the file's removal with it is waited
        // for here rather than behind another request.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(passwordFile()); }, waitCeilingMs(10000)));
        EXPECT_TRUE(server.stop());
        EXPECT_TRUE(server.lastOutput().contains(QStringLiteral("Deleted the initial password file ") + passwordFile()
                                                 + QStringLiteral(": the password of the administrator account "
                                                                  "\"admin\" has been changed.")))
            << server.lastOutput().toStdString();
    }

    SCOPED_TRACE("the account command changes it while no server runs");
    QTemporaryDir other;
    const QString otherStorage = other.filePath(QStringLiteral("storage"));
    const QString otherFile = InitialDataFiller::adminPasswordFilePath(DatabaseLock::databaseFilePath(otherStorage));
    {
        OwnServer first(otherStorage);
        ASSERT_TRUE(first.start()) << first.output().toStdString();
        EXPECT_TRUE(first.stop());
    }
    ASSERT_TRUE(QFileInfo::exists(otherFile));
    const quint16 port = freeLocalPort();
    ServerProcess server(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("--storage-dir"), otherStorage, QStringLiteral("--change-password"),
                                     QStringLiteral("--username"), QStringLiteral("admin"), QStringLiteral("--password"),
                                     QStringLiteral("-")}
                             + testCertificateArguments(),
                         serverEnvironment(), "an0ther-Secret\n");
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(otherFile)) << server.output().toStdString();
    EXPECT_EQ(server.stop(SIGTERM).exitCode, 0);
}

// A password changed by the account command ends the sessions opened with the old one, the stored ones a restart
// would bring back included, as a change through a client does; the log says how many ended.
TEST_F(E2eFirstHourTest, ThePasswordCommandEndsTheUsersSessions)
{
    using e2e_raw_https::RawHttpsConnection;
    const auto statusOf = [](quint16 port, const QByteArray &sessionId) {
        RawHttpsConnection connection(port);
        EXPECT_TRUE(connection.waitForEncrypted());
        connection.write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: TesmarUserSessionId=" + sessionId
                         + "\r\n\r\n");
        return connection.waitForAnswer().status;
    };
    QByteArray sessionId;
    {
        OwnServer first(storage());
        ASSERT_TRUE(first.start()) << first.output().toStdString();
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("admin")},
                                                          {QStringLiteral("password"), first.adminPassword()}})
                                    .toJson(QJsonDocument::Compact);
        RawHttpsConnection connection(first.port());
        ASSERT_TRUE(connection.waitForEncrypted());
        connection.write("POST /api/v1/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const e2e_raw_https::Answer login = connection.waitForAnswer();
        ASSERT_EQ(login.status, 200) << login.describe();
        sessionId = e2e_raw_https::sessionIdOf(login);
        ASSERT_EQ(statusOf(first.port(), sessionId), 200);
        ASSERT_TRUE(first.stop()) << first.lastOutput().toStdString();
    }

    const quint16 port = freeLocalPort();
    ServerProcess server(arguments(port) << QStringLiteral("--change-password") << QStringLiteral("--username")
                                         << QStringLiteral("admin") << QStringLiteral("--password")
                                         << QStringLiteral("-"),
                         serverEnvironment(), "an0ther-Secret\n");
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    EXPECT_EQ(statusOf(port, sessionId), 401) << server.output().toStdString();
    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output().contains(QStringLiteral("Ended 1 session of user admin")))
        << result.output().toStdString();
}

// The log of a first start says each thing once and as it is: the certificate being made (not a freeze), the push
// settings and what they come to without a push-token service, and one line for a connection with its peer's
// address and protocol.
TEST_F(E2eFirstHourTest, TheFirstStartLogsWhatAnOperatorCanActOn)
{
    const quint16 port = freeLocalPort();
    // Without the tests' certificate: the server makes its own, as on a real first start.
    ServerProcess server(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("--storage-dir"), storage()});
    ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
    E2eClient client(port);
    ASSERT_TRUE(client.waitForEncrypted());
    ASSERT_TRUE(client.handshake());
    ASSERT_TRUE(server.waitForOutput(QStringLiteral("127.0.0.1"), waitCeilingMs(10000)));
    const ProcessResult result = server.stop(SIGTERM);
    const QString log = result.output();
    EXPECT_EQ(result.exitCode, 0) << log.toStdString();

    EXPECT_TRUE(log.contains(QStringLiteral("Making a 4,096-bit self-signed certificate for TLS: this takes some "
                                            "seconds, once.")))
        << log.toStdString();
    // The seconds of the certificate's making are no freeze of the event loop; a busy machine may still stall the
    // running loop for a moment.
    static const QRegularExpression freeze(QStringLiteral("Freeze for (\\d+) millis"));
    for (auto match = freeze.globalMatch(log); match.hasNext();)
        EXPECT_LT(match.next().captured(1).toLongLong(), waitCeilingMs(1000)) << log.toStdString();
    // The settings enable push; the line after says that nothing goes out without the service.
    EXPECT_TRUE(log.contains(QStringLiteral("Push notifications ENABLED for Android and/or for IOS.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Push notifications are enabled in the server settings, but none goes "
                                            "through the push-token service")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("push-token service are off")));
    EXPECT_EQ(log.count(QStringLiteral("Connection from 127.0.0.1:")), 1) << log.toStdString();
    // The test accounts a first start makes are named, with where their passwords are and how to retire them.
    EXPECT_TRUE(log.contains(QStringLiteral("Made the test users \"bob\" and \"alice\", both active: their "
                                            "passwords are in the administrator's private rooms with them.")))
        << log.toStdString();
    // A clean stop ends on one line saying so, after the storage's own last line.
    static const QRegularExpression logLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d+ "));
    const QStringList lines = nonEmptyLines(result.standardOutput).filter(logLine);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(
        lines.last().trimmed().endsWith(QStringLiteral("Tesmar Server stopped. The sessions that outlive a restart "
                                                       "(browsers', and mobile ones that get push notifications) were "
                                                       "kept for the next start.")))
        << result.standardOutput.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Tesmar Server stopped.")), 1);

    SCOPED_TRACE("the certificate's file and fingerprint, at this start and the next, as openssl reads the file");
    static const QRegularExpression announced(QStringLiteral(
        "The server uses its self-signed certificate, kept in (\\S+); its SHA-256 fingerprint is ([0-9A-F:]+)\\."));
    const QRegularExpressionMatch first = announced.match(log);
    ASSERT_TRUE(first.hasMatch()) << log.toStdString();
    const QString file = first.captured(1);
    EXPECT_EQ(file, QFileInfo(database()).absolutePath() + QStringLiteral("/self-signed-certificate.pem"));
    const ProcessResult openssl =
        runProcess(QStringLiteral("openssl"),
                   {QStringLiteral("x509"), QStringLiteral("-in"), file, QStringLiteral("-noout"),
                    QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
                   serverEnvironment());
    ASSERT_EQ(openssl.exitCode, 0) << openssl.output().toStdString();
    EXPECT_EQ(openssl.standardOutput.trimmed().section(QLatin1Char('='), 1), first.captured(2));
    ServerProcess again(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                    QStringLiteral("--storage-dir"), storage()});
    ASSERT_TRUE(waitForTls(port, again)) << again.output().toStdString();
    const QString secondLog = again.stop(SIGTERM).output();
    const QRegularExpressionMatch second = announced.match(secondLog);
    ASSERT_TRUE(second.hasMatch()) << secondLog.toStdString();
    EXPECT_EQ(second.captured(1), file);
    EXPECT_EQ(second.captured(2), first.captured(2));
}

} // namespace
