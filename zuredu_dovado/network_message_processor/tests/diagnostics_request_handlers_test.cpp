/*
 * Exercises the diagnostic requests: pings and the figures made from them, server health, echo
 * settings, the storage cache, crash reports and simulated crashes. Ping times are kept per
 * session and later read back as scores or lists for the members of shared rooms. The crash report
 * tests run on a second fixture, which points the process-wide logger, application name and data
 * folder at a temporary place and puts them back afterwards. That order of saving, changing and
 * restoring has to be kept, or one test would affect the next.
 */
#include "session_handler_fixture.h"

#include "diagnostics/crash_report_handlers.h"
#include "diagnostics/ping_handlers.h"

#include "application_logger_config.h"
#include "application_logger_impl.h"
#include "arg_list.h"
#include "clear_storage_cache_request.h"
#include "clear_storage_cache_response.h"
#include "delete_server_crash_reports_request.h"
#include "log_capture.h"
#include "ping_scores_request.h"
#include "ping_scores_response.h"
#include "ping_times_request.h"
#include "ping_times_response.h"
#include "server_crash_reports_request.h"
#include "server_crash_reports_response.h"
#include "server_health_request.h"
#include "server_health_response.h"
#include "set_user_session_diagnostic_settings_request.h"
#include "simulate_server_crash_request.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "user_session.h"
#include "user_session_id_hash.h"
#include "user_session_pool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

using namespace client_server_protocol;
using network_message_processor_impl::SimulateServerCrashRequestHandler;

namespace {

// Holds the helpers for pings, and is also the base of the crash report fixture further down.
class DiagnosticsRequestHandlersTest : public SharedRoomSessionFixture
{
protected:
    // As the processor starts a request that may come before login: user -1, no session of its own.
    std::shared_ptr<TcpPingResponse> ping(const Client &client, const TcpPingRequest &request)
    {
        auto *handler = new network_message_processor_impl::TcpPingRequestHandler(request);
        // User and session id are left blank even for a logged-in client, so the handler can find
        // the session only through the connection id. A client without a connection passes an
        // empty id.
        handler->initialize(-1, server(), client.connection ? client.connection->id() : QByteArray(), QByteArray());
        return answerOf<TcpPingResponse>(handler);
    }

    // Times go in oldest first, so the last one in the list counts as the newest.
    static void addPingTimes(UserSession *session, const QList<qint16> &times)
    {
        for (const qint16 time : times)
            session->pingTimes().addPingTime(time);
    }
};

TEST_F(DiagnosticsRequestHandlersTest, APingIsAnsweredBeforeLoginAndItsRoundTripTimeIsKeptAfter)
{
    // Before login: both clocks, nothing kept anywhere.
    const Client stranger = connectClient();
    // Taken before the ping, so the server's timestamp can be held between two readings of the
    // same clock without assuming how long the answer takes.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto pong = ping(stranger, TcpPingRequest(1, 1234, 40));
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->requestId(), 1u);
    // The client's own timestamp comes back unchanged, which lets the client work out the round
    // trip without comparing two clocks.
    EXPECT_EQ(pong->clientTimestampUtcInMillis(), 1234);
    EXPECT_GE(pong->serverTimestampUtcInMillis(), before);
    EXPECT_LE(pong->serverTimestampUtcInMillis(), QDateTime::currentMSecsSinceEpoch());

    const LoggedInClient ann = listeningClient(m_ann);
    struct Case {
        const char *name;
        qint16 roundTripTime;
        QList<qint16> kept;
    };
    // The cases share one session and build on each other: kept is the whole list after that ping,
    // not what the ping added. A reported 0 is stored like any time, while -5 leaves {40, 0} as it
    // was.
    const QList<Case> cases = {
        {"a time", 40, {40}},
        {"no time at all", 0, {40, 0}},
        {"a negative time is no time", -5, {40, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(ping(ann, TcpPingRequest(2, 99, c.roundTripTime)), nullptr);
        EXPECT_EQ(ann.session->pingTimes().lastPingTimes(PingTimes::MaxCount), c.kept);
    }

    // A connection whose session has ended is answered all the same; the log names the session by its hash only.
    const Client orphan = connectClient();
    const QByteArray goneId(32, 's');
    // The connection carries a session id that no session has, as it would after the session ended
    // under it.
    orphan.connection->setUserSessionId(goneId);
    {
        LogCapture log;
        ASSERT_NE(ping(orphan, TcpPingRequest(4, 99, 30)), nullptr);
        // Exactly one critical line for the missing session, and the ping is answered all the
        // same.
        ASSERT_EQ(log.criticals().size(), 1);
        EXPECT_TRUE(log.criticals().at(0).contains(QString::fromLatin1(calculateUserSessionIdHash(goneId).toHex())));
        // The id itself must stay out of the log, here in its hex form, because it identifies a
        // session.
        EXPECT_FALSE(log.criticals().at(0).contains(QString::fromLatin1(goneId.toHex())));
    }

    // A client that reports no round-trip time leaves the argument out.
    ArgList shortArgs;
    // Only the request id and the client timestamp are written. The request must still parse, with
    // the third argument missing.
    shortArgs.appendInt32(3);
    shortArgs.appendInt64(99);
    const TcpPingRequest shortPing = TcpPingRequest::fromArgs(shortArgs);
    ASSERT_FALSE(shortPing.isNull());
    ASSERT_NE(ping(ann, shortPing), nullptr);
    // A missing time is not the same as a 0: the list would have grown to {40, 0, 0} if it were
    // read as one.
    EXPECT_EQ(ann.session->pingTimes().lastPingTimes(PingTimes::MaxCount), QList<qint16>({40, 0}));
}

TEST_F(DiagnosticsRequestHandlersTest, PingFiguresCoverTheRoomMatesSessions)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    // Bob has one session with a connection and one without, which is where scores and times
    // differ.
    UserSession *bobOffline = createSession(m_bob, ClientType::iOS);
    const LoggedInClient dan = listeningClient(m_dan);
    addPingTimes(ann.session, {10, 20, 40});
    addPingTimes(bob.session, {100});
    addPingTimes(bobOffline, {7, 9});
    addPingTimes(dan.session, {1});

    // Scores only of sessions with a connection.
    const auto scores = call<PingScoresResponse>(ann, PingScoresRequest(4));
    ASSERT_NE(scores, nullptr);
    // Ann's first figure is the mean of 10, 20 and 40, which is 70 / 3 or 23 in whole numbers.
    // Bob's single time gives 100 and a second figure of 0. The 7 and 9 of his offline session
    // would have pulled his mean down, had they counted.
    EXPECT_EQ(scores->pingScores(),
              PingScoresResponse::PingScores({{m_ann, PingScore(23, 15)}, {m_bob, PingScore(100, 0)}}));

    // Times of every session, the newest ones.
    const auto times = call<PingTimesResponse>(ann, PingTimesRequest(5, 2));
    ASSERT_NE(times, nullptr);
    // The limit of 2 cuts 10, the oldest, and the rest keep their order.
    EXPECT_EQ(times->pingTimes().values(m_ann), QList<QList<qint16>>({{20, 40}}));
    // Bob has one list per session. The checks do not depend on which of the two comes first.
    const QList<QList<qint16>> bobs = times->pingTimes().values(m_bob);
    EXPECT_EQ(bobs.size(), 2);
    EXPECT_TRUE(bobs.contains(QList<qint16>({100})));
    EXPECT_TRUE(bobs.contains(QList<qint16>({7, 9})));
    EXPECT_FALSE(times->pingTimes().contains(m_dan));

    const auto none = call<PingTimesResponse>(ann, PingTimesRequest(6, 0));
    ASSERT_NE(none, nullptr);
    // A limit of 0 still gives one entry for each of the three sessions, only with nothing in it.
    EXPECT_EQ(none->pingTimes().size(), 3);
    for (const QList<qint16> &list : none->pingTimes())
        EXPECT_TRUE(list.isEmpty());

    // dan is in no room.
    EXPECT_TRUE(call<PingScoresResponse>(dan, PingScoresRequest(7))->pingScores().isEmpty());
    // Dan's own session has a ping time, but figures are gathered through shared rooms, so he does
    // not even see himself.
    EXPECT_TRUE(call<PingTimesResponse>(dan, PingTimesRequest(8, 64))->pingTimes().isEmpty());
}

TEST_F(DiagnosticsRequestHandlersTest, ServerHealthCarriesTheProtocolRangeAndTheCounts)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.1.26070316"));
    const LoggedInClient root = listeningClient(m_root);
    // A session without a connection, followed by a connection without a session, so that the two
    // counts cannot be right by mistaking one for the other.
    createSession(m_ann);
    connectClient();

    const auto health = answer<ServerHealthResponse>(root, ServerHealthRequest(9));
    ASSERT_NE(health, nullptr);
    EXPECT_FALSE(health->zureduDovadoHealth().isNull());
    EXPECT_EQ(health->zureduDovadoVersion(), QStringLiteral("2.8.1.26070316"));
    EXPECT_EQ(health->zureduDovadoMinProtocolVersion(), 21);
    EXPECT_EQ(health->zureduDovadoMaxProtocolVersion(), 21);
    EXPECT_GE(health->zureduDovadoUptimeInMillis(), 0);
    // The uptime was measured before this reading of the clock, so it cannot be larger than the
    // time since the server's start.
    EXPECT_LE(health->zureduDovadoUptimeInMillis(), QDateTime::currentMSecsSinceEpoch() - server()->startedUtcMillis());
    EXPECT_EQ(health->numberOfTcpConnections(), server()->tcpConnectionPool()->connectionCount());
    // Two connections, root's and the one that never logged in. The two sessions below are root's
    // and ann's.
    EXPECT_EQ(health->numberOfTcpConnections(), 2);
    EXPECT_EQ(health->numberOfUserSessions(), 2);
}

TEST_F(DiagnosticsRequestHandlersTest, EchoSettingsAreTheSessionsOwn)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    // The three switches are not all alike, so a handler that set them all to one value would be
    // noticed.
    const UserSessionDiagnosticSettings echo(true, false, true);
    const auto response =
        call<SetUserSessionDiagnosticSettingsResponse>(ann, SetUserSessionDiagnosticSettingsRequest(2, echo));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0);
    EXPECT_EQ(ann.session->userSessionDiagnosticSettings(), echo);
    // The phone belongs to the same user and keeps the default settings.
    EXPECT_EQ(annPhone.session->userSessionDiagnosticSettings(), UserSessionDiagnosticSettings());
}

TEST_F(DiagnosticsRequestHandlersTest, ClearingTheStorageCacheReportsTheMemoryUse)
{
    const LoggedInClient root = listeningClient(m_root);
    const auto response = answer<ClearStorageCacheResponse>(root, ClearStorageCacheRequest(3));
    ASSERT_NE(response, nullptr);
    // Only that both figures are filled in. How they compare is left open, since clearing a cache
    // need not lower the memory use of the process.
    EXPECT_GT(response->ramUseInBytesBefore(), 0);
    EXPECT_GT(response->ramUseInBytesAfter(), 0);
}

// The logger keeps its reports in the application data folder, here a temporary one.
class CrashReportHandlersTest : public DiagnosticsRequestHandlersTest
{
protected:
    // Saves first, changes next, and calls the base last, so that the base already sets up under
    // the temporary folder and name.
    void SetUp() override
    {
        // If this fails, SetUp ends here with m_restore still false, and TearDown will not write
        // the empty saved values over the real ones.
        ASSERT_TRUE(m_dataHome.isValid());
        // What the fixture changes of the process goes back in TearDown: a later test of the same program must not
        // find the server's application name in its temporary paths, nor this logger configuration.
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        // qgetenv() returns an empty array both for an unset variable and for an empty one, so
        // whether it was set has to be remembered separately.
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        m_savedOrganizationName = QCoreApplication::organizationName();
        m_savedApplicationName = QCoreApplication::applicationName();
        m_logger = application_logger_impl::ApplicationLoggerImpl::instance();
        m_savedLoggerConfig = m_logger->config();
        // Set once everything is saved and before anything is changed.
        m_restore = true;
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
        QCoreApplication::setOrganizationName(QStringLiteral("Tesmar"));
        QCoreApplication::setApplicationName(QStringLiteral("Tesmar Server"));
        m_logger->setConfig(ApplicationLoggerConfig(false, false, LogSeverity::Debug, 1048576, 1, false, QString(),
                                                    m_dataHome.filePath(QStringLiteral("logs"))));
        DiagnosticsRequestHandlersTest::SetUp();
    }

    void TearDown() override
    {
        // The base is taken down first, while the temporary folder and the logger settings it ran
        // with are still in place.
        DiagnosticsRequestHandlersTest::TearDown();
        // The switch is static and outlives the test, so it is turned off even when there is
        // nothing to restore.
        SimulateServerCrashRequestHandler::setCrashSimulationAllowed(false);
        if (!m_restore)
            return;
        m_logger->setConfig(m_savedLoggerConfig);
        QCoreApplication::setOrganizationName(m_savedOrganizationName);
        QCoreApplication::setApplicationName(m_savedApplicationName);
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    // Reports numbered 1 to count, each a minute newer than the one before.
    void writeReports(int count)
    {
        // Starting a day back keeps the reports in the past, however many minutes are added.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int number = 1; number <= count; ++number) {
            const QDateTime time = base.addSecs(60 * number);
            // The name is exact to the second, so the minute between reports also keeps the names
            // apart.
            QFile file(m_logger->crashReportsDir().filePath(QStringLiteral("crash-")
                                                            + time.toString(QStringLiteral("dd-MM-yyyy-hh-mm-ss"))
                                                            + QStringLiteral(".log")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("report " + QByteArray::number(number));
            // Written out first, or closing the file would stamp it anew.
            ASSERT_TRUE(file.flush());
            // The stamp matches the time in the name. Names that begin with the day do not sort by
            // age across the end of a month: 31-01 comes after 01-02.
            ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
    }

    // An absent answer is reported here and turned into an empty list, so callers can check the
    // size without risking a null pointer.
    QStringList reports(const LoggedInClient &client, qint32 limit)
    {
        const auto response = answer<ServerCrashReportsResponse>(client, ServerCrashReportsRequest(5, limit));
        EXPECT_NE(response, nullptr);
        return response ? response->crashReports() : QStringList();
    }

    // The folder is deleted along with the fixture object, which is after TearDown has given the
    // logger its old settings back.
    QTemporaryDir m_dataHome;
    ApplicationLogger *m_logger = nullptr;

private:
    // True only after SetUp has saved the old state; until then the members below hold nothing
    // worth writing back.
    bool m_restore = false;
    QByteArray m_savedDataHome;
    bool m_hadDataHome = false;
    QString m_savedOrganizationName;
    QString m_savedApplicationName;
    ApplicationLoggerConfig m_savedLoggerConfig;
};

TEST_F(CrashReportHandlersTest, TheNewestReportsComeFirstAndCanBeDeleted)
{
    const LoggedInClient root = listeningClient(m_root);
    writeReports(5);
    // A limit of 0 means no reports, not all of them.
    EXPECT_TRUE(reports(root, 0).isEmpty());

    const QStringList newest = reports(root, 2);
    ASSERT_EQ(newest.size(), 2);
    const QList<QFileInfo> files = m_logger->crashReportFileNames();
    ASSERT_EQ(files.size(), 5);
    // The logger lists its files oldest first, so index 4 is report 5, while the response starts
    // with the newest. Each entry begins with the file's path and a blank line, then the content.
    EXPECT_EQ(newest.at(0), QStringLiteral("File: ") + files.at(4).filePath() + QStringLiteral("\r\n\r\nreport 5"));
    EXPECT_EQ(newest.at(1), QStringLiteral("File: ") + files.at(3).filePath() + QStringLiteral("\r\n\r\nreport 4"));

    // A report that cannot be read does not count (unless the test runs with rights that read any file).
    ASSERT_TRUE(QFile::setPermissions(files.at(4).filePath(), QFileDevice::WriteOwner));
    // Opening the file tells whether the permission change took effect. A user with full rights
    // can read it anyway, and then this part is left out.
    if (!QFile(files.at(4).filePath()).open(QIODevice::ReadOnly)) {
        const QStringList readable = reports(root, 2);
        // With report 5 unreadable, a limit of 2 still yields two: it is passed over and does not
        // use up a place, so 4 and 3 come back.
        ASSERT_EQ(readable.size(), 2);
        EXPECT_TRUE(readable.at(0).endsWith(QStringLiteral("report 4")));
        EXPECT_TRUE(readable.at(1).endsWith(QStringLiteral("report 3")));
    }

    const auto deleted = answer<DeleteServerCrashReportsResponse>(root, DeleteServerCrashReportsRequest(6));
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->error().errorCode(), 0);
    // The unreadable report is gone as well.
    EXPECT_TRUE(m_logger->crashReportFileNames().isEmpty());
    EXPECT_TRUE(reports(root, 10).isEmpty());
}

TEST_F(CrashReportHandlersTest, ACrashIsSimulatedOnlyWhereTheServerAllowsIt)
{
    const LoggedInClient root = listeningClient(m_root);
    // Returns the error of the response. If there is no answer, an error with its own text stands
    // in, so the comparisons below fail without touching a null pointer.
    auto simulate = [&](qint8 crashThreadType) {
        const auto response =
            dispatched<SimulateServerCrashResponse>(root, SimulateServerCrashRequest(7, crashThreadType));
        EXPECT_NE(response, nullptr);
        return response ? response->error() : ResponseError(QStringLiteral("no answer"));
    };

    // Not allowed: refused, whatever the kind, and nothing crashes.
    for (const qint8 kind : {qint8(0), qint8(1)}) {
        const ResponseError error = simulate(kind);
        EXPECT_EQ(error.errorCode(), 1);
        EXPECT_EQ(error.errorText(), QStringLiteral("Crash simulation is not allowed on this server."));
    }
    EXPECT_TRUE(m_logger->crashReportFileNames().isEmpty());

    // Allowed, a kind the server does not know crashes nothing and is answered.
    SimulateServerCrashRequestHandler::setCrashSimulationAllowed(true);
    // An unknown kind is not an error: code 0 comes back and the process goes on. TearDown turns
    // the permission off again.
    EXPECT_EQ(simulate(7).errorCode(), 0);
}

} // namespace
