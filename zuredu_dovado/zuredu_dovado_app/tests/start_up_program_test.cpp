// The server's start-up and shut-down as a person sees them on a console: the program starts, serves TLS on its
// port until SIGTERM or SIGINT asks it to close, and then ends with exit code 0 after its normal shut-down, which
// leaves the database complete and takes the lock file away.
#include "control_messages.h"
#include "database_lock.h"
#include "process_helpers.h"
#include "test_timing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Each test gets its own fixture object and so its own temporary folder. The database and lock
// file paths both follow from storage(), which lets a test look for what the server made or
// removed there.
class StartUpProgramTest : public ::testing::Test
{
protected:
    QString storage() const { return m_dir.filePath(QStringLiteral("storage")); }
    QString database() const { return DatabaseLock::databaseFilePath(storage()); }
    QString lockFile() const { return DatabaseLock::lockFilePath(database()); }

    QStringList arguments(quint16 port) const
    {
        // A port of 0 leaves the choice to the system, which suits a test that never connects to
        // the server.
        return QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("--storage-dir"), storage()}
        + testCertificateArguments();
    }

    // The lock file that a server killed while it ran leaves behind: its process no longer exists.
    void writeStaleLockFile() const
    {
        // The server has not run yet, so the folder that is to hold the lock file must be made
        // here first.
        ASSERT_TRUE(QDir().mkpath(storage()));
        QByteArray content;
        {
            // A real QLockFile writes the content, so its format is Qt's own. It has to be read
            // inside this block, because the destructor of the lock unlocks and removes the file.
            QLockFile lock(lockFile());
            ASSERT_TRUE(lock.tryLock(0));
            QFile file(lockFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            content = file.readAll();
        }
        // A short process that has run and ended gives an ID that was real but is no longer in
        // use. The ID is read before waitForFinished, as QProcess reports 0 once the process is
        // gone.
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"), {});
        ASSERT_TRUE(ended.waitForStarted());
        const qint64 deadProcessId = ended.processId();
        ASSERT_TRUE(ended.waitForFinished());
        ASSERT_GT(deadProcessId, 0);
        // Only the first line, the process ID, is replaced. With 4321 as the dead process,
        // "1234\napp\nhost\n" becomes "4321\napp\nhost\n", since mid starts at the line break and
        // keeps it.
        content = QByteArray::number(deadProcessId) + content.mid(content.indexOf('\n'));
        QFile file(lockFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir m_dir;
};

TEST_F(StartUpProgramTest, ServesUntilAskedToCloseAndKeepsWhatWasWritten)
{
    // The first start therefore meets a lock file whose process is gone and has to take it over
    // instead of reporting a locked database.
    writeStaleLockFile();
    const quint16 port = freeLocalPort();
    {
        SCOPED_TRACE("first start: a new database with an administrator, stopped by SIGTERM");
        // The password is given as "-" and its text comes on standard input.
        ServerProcess server(arguments(port) << QStringLiteral("--create-admin") << QStringLiteral("--username")
                                             << QStringLiteral("admin") << QStringLiteral("--password")
                                             << QStringLiteral("-"),
                             serverEnvironment(), "s3cret!\n");
        ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();
        EXPECT_TRUE(QFileInfo::exists(lockFile()));
        const ProcessResult result = server.stop(SIGTERM);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
        EXPECT_TRUE(result.output().contains(QStringLiteral("Starting Tesmar Server...")));
        EXPECT_TRUE(result.output().contains(QStringLiteral("Version: 2.8.1.26070316")));
        EXPECT_FALSE(result.output().contains(QStringLiteral("Using existing database:")));
        EXPECT_FALSE(result.standardError.contains(QStringLiteral("Database is locked")));
        // A process that was simply killed would leave its lock file behind, so its absence shows
        // that the signal led to an orderly end.
        EXPECT_FALSE(QFileInfo::exists(lockFile()));
        EXPECT_EQ(sqlite3(database(), QStringLiteral("SELECT IS_ADMIN FROM USER WHERE USER_NAME = 'admin'")),
                  QStringLiteral("1"));
    }
    {
        SCOPED_TRACE("second start: the existing database; a third server is refused; stopped by SIGINT");
        ServerProcess server(arguments(port));
        ASSERT_TRUE(waitForTls(port, server)) << server.output().toStdString();

        // Same storage folder but another free port, so the refusal can only come from the lock
        // and not from a port in use.
        const ProcessResult refused = runProcess(QStringLiteral(TESMAR_SERVER_PROGRAM),
                                                 arguments(freeLocalPort()), serverEnvironment());
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.standardError.contains(QStringLiteral("Database is locked by another process.")))
            << refused.output().toStdString();
        EXPECT_FALSE(refused.output().contains(QStringLiteral("Using existing database:")));
        // The refused start must leave the running server undisturbed.
        EXPECT_TRUE(server.isRunning());

        const ProcessResult result = server.stop(SIGINT);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
        EXPECT_TRUE(result.output().contains(QStringLiteral("Using existing database: \"%1\"").arg(database())));
        EXPECT_FALSE(QFileInfo::exists(lockFile()));
        // This start had no --create-admin, so the row can only be the one written during the
        // first start.
        EXPECT_EQ(sqlite3(database(), QStringLiteral("SELECT IS_ADMIN FROM USER WHERE USER_NAME = 'admin'")),
                  QStringLiteral("1"));
    }
}

TEST_F(StartUpProgramTest, APortInUseEndsTheStartUpWithExitCodeOne)
{
    // The system picks a free port, and the occupant listens on it until the test returns, so the
    // server cannot get it.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    ServerProcess server(arguments(occupant.serverPort()));
    // No signal is sent: the server has to end by itself.
    const ProcessResult result = server.waitForEnd();
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1) << result.output().toStdString();
    EXPECT_TRUE(result.standardError.contains(QString::number(occupant.serverPort()))) << result.output().toStdString();
    // The shut-down after a failed start-up still lets go of the lock.
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(StartUpProgramTest, ACloudServerWithoutClientsQuitsAfterItsIdleTimeout)
{
    // No control server is started for this test, and no client connects, so the idle time of one
    // second can run out.
    ServerProcess server(arguments(0) << QStringLiteral("--cloud") << QStringLiteral("--control-server")
                                      << QStringLiteral("127.0.0.1:1") << QStringLiteral("--idle-timeout-in-sec")
                                      << QStringLiteral("1"));
    const ProcessResult result = server.waitForEnd();
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
    EXPECT_TRUE(result.output().contains(QStringLiteral("Idle timeout is set to 1 seconds.")));
    EXPECT_TRUE(result.output().contains(QStringLiteral("Quit by idle timeout")));
    EXPECT_FALSE(QFileInfo::exists(lockFile()));
}

TEST_F(StartUpProgramTest, ACloudServerReportsToTheControlServerItsOperatorTrusts)
{
    namespace controlProtocol = zuredu_dovado_control_protocol;
    QTemporaryDir certs;
    // The certificate is self-signed, so the same file serves as the control server's certificate
    // and as the CA file given to the server below. Its subjectAltName has to match the host in
    // --control-server, which is why that is "localhost" and not an IP address.
    ASSERT_EQ(runProcess(QStringLiteral("openssl"),
                         {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                          certs.filePath("control.key"), "-out", certs.filePath("control.pem"), "-subj",
                          "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-days", "30"})
                  .exitCode,
              0);
    QProcess control;
    // The script gets a request with ID 4 as hex to send. It reports on standard output: first a
    // "PORT" line, later "RECV" lines with the received messages as hex.
    control.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/server_control_executor/tests/control_server.py"),
                   "--cert", certs.filePath("control.pem"), "--key", certs.filePath("control.key"), "--send",
                   QString::fromLatin1(controlProtocol::ServerInitialInfoRequest(4).toByteArray().toHex())});
    // The server's arguments need the port, so the control server must be up before the server
    // starts.
    ASSERT_TRUE(control.waitForReadyRead(waitCeilingMs(30000)));
    const QByteArray portLine = control.readLine().trimmed();
    ASSERT_TRUE(portLine.startsWith("PORT ")) << portLine.toStdString();

    const quint16 port = freeLocalPort();
    // mid(5) drops "PORT ", so "PORT 40123" gives "localhost:40123".
    ServerProcess server(arguments(port) << QStringLiteral("--cloud") << QStringLiteral("--control-server")
                                         << QStringLiteral("localhost:") + QString::fromLatin1(portLine.mid(5))
                                         << QStringLiteral("--control-server-ca-file")
                                         << certs.filePath("control.pem"));
    // The ping on connecting, then the answer to the control server's question.
    std::unique_ptr<controlProtocol::NetworkMessage> answer;
    const QDeadlineTimer deadline(waitCeilingMs(60000));
    // Stops at the answer, at the deadline, or as soon as the server has ended. The wait of at
    // most 500 ms per pass lets these conditions be checked again even when nothing arrives.
    while (!answer && !deadline.hasExpired() && server.isRunning()) {
        control.waitForReadyRead(500);
        // One wake-up can bring several lines or part of one. Only complete lines are taken; the
        // rest stays buffered for the next pass.
        while (control.canReadLine()) {
            const QByteArray line = control.readLine().trimmed();
            if (!line.startsWith("RECV "))
                continue;
            std::unique_ptr<controlProtocol::NetworkMessage> message(
                controlProtocol::NetworkMessage::createFromByteArray(QByteArray::fromHex(line.mid(5))));
            // Anything that cannot be parsed or has another type, such as the ping, is passed
            // over.
            if (message && message->type() == controlProtocol::NetworkMessageType::ServerInitialInfoResponse)
                answer = std::move(message);
        }
    }
    // Ended before the assertion below, which returns from the test when no answer came.
    control.kill();
    control.waitForFinished();
    ASSERT_NE(answer, nullptr) << server.output().toStdString();
    // The cast holds because the loop keeps only a message of this type.
    const auto &info = static_cast<const controlProtocol::ServerInitialInfoResponse &>(*answer);
    // The answer carries the ID of the request it belongs to, here the 4 sent above. The process
    // ID and port then tie it to the server started by this test.
    EXPECT_EQ(info.requestId(), 4);
    EXPECT_EQ(info.m_processId, server.processId());
    EXPECT_EQ(info.m_port, port);
    // The control server is already gone at this point, and SIGTERM must still lead to exit code
    // 0.
    const ProcessResult result = server.stop(SIGTERM);
    EXPECT_EQ(result.exitCode, 0) << result.output().toStdString();
}

} // namespace
