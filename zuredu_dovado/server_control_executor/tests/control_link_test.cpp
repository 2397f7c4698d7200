/*
 * Runs the control link against a Python TLS server in a separate process, with certificates made
 * afresh by openssl. The server's standard output is the test's view of it: ControlServer collects
 * the lines and reads from them the port, the accepted connections and the messages received. The
 * link and the process output both advance in the event loop, so tests wait with waitUntil, which
 * keeps that loop running. Handler rules that need no network are tested by emitting
 * incomingMessage on a link that has no connection.
 */
#include "zuredu_dovado_control_executor.h"

#include "impl/client_connection.h"
#include "impl/zuredu_dovado_control_executor_impl.h"

#include "control_messages.h"
#include "engine.h"
#include "engine_fixture.h"
#include "log_capture.h"
#include "password_store.h"
#include "test_timing.h"
#include "user_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace zuredu_dovado_control_protocol;
using zuredu_dovado_control_executor_impl::ZureduDovadoControlExecutorImpl;

namespace {

// msecs is stretched by the tests' time factor.
bool waitUntil(const std::function<bool()> &condition, int msecs = 15000)
{
    QDeadlineTimer deadline(waitCeilingMs(msecs));
    // The condition is tested before the deadline, so one that already holds succeeds without
    // waiting.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        processEventsOrSleep(20);
    }
    return true;
}

bool runTool(const QString &workDir, const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    // A program that is missing or too slow fails the wait; one that ran must also exit with 0.
    // ADD_FAILURE is used because the ASSERT macros cannot stand in a function that returns a
    // value.
    if (!process.waitForFinished(waitCeilingMs(60000)) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The Python control server in a process of its own, with what it received.
class ControlServer
{
public:
    ControlServer(const QString &cert, const QString &key, const QList<QByteArray> &send, bool dropMidFrame = false)
    {
        QStringList arguments = {QStringLiteral(TESMAR_TEST_DATA_DIR "/control_server.py"), "--cert", cert, "--key",
                                 key};
        // Payloads are binary, so each goes onto the command line as hex, in the order given.
        for (const QByteArray &payload : send)
            arguments << "--send" << QString::fromLatin1(payload.toHex());
        if (dropMidFrame)
            arguments << "--drop-mid-frame";
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            // Only complete lines are taken; the start of an unfinished one stays in the process
            // buffer until the rest arrives.
            while (m_process.canReadLine())
                m_lines << QString::fromLatin1(m_process.readLine().trimmed());
        });
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The server names its port once it runs. If it does not, the wait ends with port() still
        // 0, which a test can check.
        waitUntil([this] { return port() != 0; });
    }
    // Waits for the end after the kill, so the output handler cannot run once m_lines, which is
    // destroyed before m_process, is gone.
    ~ControlServer()
    {
        m_process.kill();
        m_process.waitForFinished(waitCeilingMs(30000));
    }

    quint16 port() const
    {
        // For the line "PORT 43121" the five leading characters are cut and 43121 is returned; 0
        // means not announced yet.
        for (const QString &line : m_lines)
            if (line.startsWith(QLatin1String("PORT ")))
                return line.mid(5).toUShort();
        return 0;
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The messages received, decoded by our own decoder.
    QList<std::shared_ptr<NetworkMessage>> received() const
    {
        QList<std::shared_ptr<NetworkMessage>> messages;
        // The rest of a RECV line is the message in hex. One that cannot be decoded appears as a
        // null entry, not as a gap.
        for (const QString &line : m_lines)
            if (line.startsWith(QLatin1String("RECV ")))
                messages << std::shared_ptr<NetworkMessage>(
                    NetworkMessage::createFromByteArray(QByteArray::fromHex(line.mid(5).toLatin1())));
        return messages;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class ControlLinkTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(m_certs.isValid());
    }

    // A self-signed certificate for the host name, valid now (or expired, made in the past).
    QString makeCertificate(const QString &name, const QString &hostName, bool expired = false)
    {
        // The key is left without a passphrase so the server can load it unattended. The host name
        // goes into the alternative name too, where the client's host check looks for it.
        QStringList arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                                 "-keyout", name + ".key", "-out", name + ".pem", "-subj", "/CN=" + hostName,
                                 "-addext", "subjectAltName=DNS:" + hostName, "-days", expired ? "2" : "30"};
        // Under a clock set back by years, the two days of validity are long over by now.
        if (expired)
            runTool(m_certs.path(), "faketime", QStringList{"2020-01-01 00:00:00", "openssl"} + arguments);
        else
            runTool(m_certs.path(), "openssl", arguments);
        // The path has no extension; callers append .pem for the certificate or .key for the
        // private key.
        return m_certs.filePath(name);
    }

    // Builds a link to localhost without starting it. An empty certificate path leaves only the
    // system's trust store.
    ZureduDovadoControlExecutorImpl *createLink(quint16 port, const QString &trustedCertificate)
    {
        QList<QSslCertificate> trusted;
        if (!trustedCertificate.isEmpty())
            trusted = QSslCertificate::fromPath(trustedCertificate + ".pem");
        auto *link = static_cast<ZureduDovadoControlExecutorImpl *>(ZureduDovadoControlExecutor::create(
            engine(), HostPort(QStringLiteral("localhost"), port), HostPort(QStringLiteral("10.1.2.3"), 7777),
            trusted, nullptr));
        // Fixes the pause at one second, so tests that wait for a second attempt stay short.
        link->clientConnection()->setReconnectDelayRange(1, 1);
        // The link was created without a parent, so m_link owns it; a previous link is destroyed
        // here.
        m_link.reset(link);
        return link;
    }

    QTemporaryDir m_certs;
    std::unique_ptr<ZureduDovadoControlExecutorImpl> m_link;
};

TEST_F(ControlLinkTest, AnnouncesItselfAnswersAndCarriesOutCommands)
{
    const QString cert = makeCertificate("control", "localhost");
    const QString hash = User::passwordHashFromPassword(QStringLiteral("s3cret"));
    ControlServer server(cert + ".pem", cert + ".key",
                         {ServerErrorEvent(QStringLiteral("quota nearly used")).toByteArray(),
                          ServerInitialInfoRequest(9).toByteArray(),
                          CreateOrUpdateAdminAccountCommand(QStringLiteral("cloudadmin"), hash, 1000).toByteArray(),
                          PingResponse(1, 5).toByteArray()});
    ASSERT_NE(server.port(), 0);
    LogCapture log;
    createLink(server.port(), cert)->start();

    // Two messages are due from the link: the ping sent on connecting and the answer to the info
    // request.
    ASSERT_TRUE(waitUntil([&] { return server.received().size() >= 2; }));
    const auto received = server.received();
    ASSERT_NE(received[0], nullptr);
    EXPECT_EQ(received[0]->type(), NetworkMessageType::PingRequest);
    EXPECT_EQ(static_cast<PingRequest *>(received[0].get())->m_processId, QCoreApplication::applicationPid());
    const auto *info = dynamic_cast<ServerInitialInfoResponse *>(received[1].get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->requestId(), 9);
    EXPECT_EQ(info->m_processId, QCoreApplication::applicationPid());
    EXPECT_EQ(info->m_workingDirectory, QDir::currentPath());
    EXPECT_EQ(info->m_host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(info->m_port, 7777);

    // The account appears later than the answer, because its password is first wrapped in the
    // background.
    ASSERT_TRUE(waitUntil([&] { return !engine()->userEngine()->userByUserName("cloudadmin").isNull(); }));
    const User admin = engine()->userEngine()->userByUserName("cloudadmin");
    EXPECT_TRUE(admin.isAdmin());
    EXPECT_EQ(admin.status(), UserStatus(UserStatus::Active));
    EXPECT_EQ(admin.properties().nickname(), QStringLiteral("Administrator"));
    EXPECT_EQ(PasswordStore::check(admin.passwordHash(), hash), PasswordStore::CheckResult::Match);
    // The account bears the time of its creation, not the command's 1000.
    EXPECT_NE(admin.lastModifiedUtcMillis(), 1000);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("quota nearly used")));
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Admin account created: User name: admin")));
    EXPECT_FALSE(log.contains(hash));
}

TEST_F(ControlLinkTest, AdministratorCommandUpdatesOnlyNewerAdministrators)
{
    const User admin = insertUser(QStringLiteral("boss"), true);
    const User plain = insertUser(QStringLiteral("worker"), false);
    const QString newHash = User::passwordHashFromPassword(QStringLiteral("new"));
    // This link is not started, so the port does not matter; the commands are fed in through its
    // signal.
    auto *link = createLink(1, QString());
    const qint64 newer = admin.lastModifiedUtcMillis() + 1000;
    struct Case
    {
        const char *name;
        User user;
        qint64 time;
        bool changes;
    };
    // The newer command comes last because it alone changes the administrator. The other cases
    // compare with the time read before the loop, which would no longer hold after it.
    const QList<Case> cases = {
        {"older command", admin, admin.lastModifiedUtcMillis() - 1, false},
        {"same time", admin, admin.lastModifiedUtcMillis(), false},
        {"not an administrator", plain, newer, false},
        {"newer command", admin, newer, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emit link->incomingMessage(CreateOrUpdateAdminAccountCommand(c.user.userName(), newHash, c.time));
        // First the background wrapping has to finish, then the event loop must run so that its
        // result reaches the handler.
        ASSERT_TRUE(PasswordStore::waitForBackgroundWork(waitCeilingMs(30000)));
        QCoreApplication::processEvents();
        const User after = engine()->userEngine()->userByUserId(c.user.userId());
        EXPECT_EQ(PasswordStore::check(after.passwordHash(), newHash) == PasswordStore::CheckResult::Match, c.changes);
        EXPECT_EQ(after.lastModifiedUtcMillis(), c.changes ? c.time : c.user.lastModifiedUtcMillis());
        EXPECT_EQ(after.isAdmin(), c.user.isAdmin());
        EXPECT_EQ(after.status(), c.user.status());
    }
}

TEST_F(ControlLinkTest, UntrustedControlServersAreNotTalkedTo)
{
    struct Case
    {
        const char *name;
        const char *certHost;
        bool expired;
        bool trust;
    };
    // Each case breaks one condition alone: the trust, the host name (the link connects to
    // localhost) or the validity period.
    const QList<Case> cases = {
        {"self-signed, not named by the operator", "localhost", false, false},
        {"trusted certificate for another host", "control.example", false, true},
        {"trusted but expired", "localhost", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first four letters name the files: self, trus and trus. The third case thus
        // overwrites the files of the second, whose server has ended by then.
        const QString cert = makeCertificate(QString::fromLatin1(c.name).left(4), c.certHost, c.expired);
        ControlServer server(cert + ".pem", cert + ".key", {});
        LogCapture log;
        createLink(server.port(), c.trust ? cert : QString())->start();
        // A refused handshake is followed by a new attempt after the pause.
        ASSERT_TRUE(waitUntil([&] { return server.count("ACCEPTED") >= 2; }));
        // The link had already written its ping when TCP connected; none may arrive, as the
        // handshake did not succeed.
        EXPECT_EQ(server.received().size(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("Control server certificate refused")));
        // Ends the link while its server and log capture still exist, so no further attempts run
        // into the next case.
        m_link.reset();
    }
}

TEST_F(ControlLinkTest, ReconnectsAfterALossAndDropsAFrameCutShort)
{
    const QString cert = makeCertificate("control", "localhost");
    // The last argument makes the server cut its info request short in mid-frame.
    ControlServer server(cert + ".pem", cert + ".key", {ServerInitialInfoRequest(3).toByteArray()}, true);
    createLink(server.port(), cert)->start();
    // Each connection sends its ping; the server cuts its answer short and closes; the link comes back.
    ASSERT_TRUE(waitUntil([&] { return server.count("RECV ") >= 2; }));
    // Had the fragment been taken for a message, or been joined to the bytes of the next
    // connection, the link might have sent something other than pings.
    for (const auto &message : server.received())
        EXPECT_EQ(message->type(), NetworkMessageType::PingRequest);
}

TEST_F(ControlLinkTest, AnInvalidAddressNeverConnects)
{
    LogCapture log;
    // The blank host makes the address invalid, so start() logs one critical line and plans no
    // retry.
    auto *link = static_cast<ZureduDovadoControlExecutorImpl *>(ZureduDovadoControlExecutor::create(
        engine(), HostPort(QStringLiteral(" "), 7000), HostPort(), {}, nullptr));
    m_link.reset(link);
    link->start();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong params provided: m_serverHostPort=")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Next connection attempt")));
    // A ping request is something the link sends and has no handler for, so feeding one in reaches
    // the processor's default case, which logs its type number.
    emit link->incomingMessage(PingRequest(1, 2, 3));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected NetworkMessageType: 10")));
}
