/*
 * Checks the life of a user session: its ids and UDP key, the signals its setters send, what
 * happens when its connections go, and when idleness ends it. The tests share a fixture that
 * inserts one user and keeps the id, and they hold a session in a QPointer wherever it may be
 * destroyed under them. Two of the expiry tests replace the expirer's clock with a local variable,
 * so time moves only when the test changes it. The last one runs on real time instead, to show
 * that a session ends without being asked to check.
 */
#include "server_fixture.h"

#include "log_capture.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "test_timing.h"
#include "udp_crypt_key_changed_event.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using client_server_protocol::UdpCryptKeyChangedEvent;

namespace {

class UserSessionTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
    }

    // Web sessions expire after a second, stretched like the waits: a slow machine must not let a pause of the test
    // itself look idle. Taken once: the factor follows the load, and the server keeps the timeout it was given.
    static int webTimeoutSec()
    {
        // The factor serves directly as a number of seconds: a factor of 3 gives a timeout of 3
        // seconds, and the tests derive 3000 ms from this same function.
        static const int seconds = testTimeFactor();
        return seconds;
    }
    // Starts the server with that timeout; a web session of ann's.
    QPointer<UserSession> startWithShortWebTimeout()
    {
        // Only a copy of the configuration is changed, and the server starts with it before the
        // session is created, so the session lives under the short timeout from its beginning.
        ZureduDovadoConfig shortTimeouts = config();
        shortTimeouts.m_webApiSessionTimeoutInSec = webTimeoutSec();
        startServer(shortTimeouts);
        return createSession(m_ann, ClientType::Web);
    }

    qint64 m_ann = 0;
};

TEST_F(UserSessionTest, IdsAreRandomAndTheHashIsSixteenBytes)
{
    UserSession *first = createSession(m_ann);
    UserSession *second = createSession(m_ann);
    EXPECT_EQ(first->userSessionId().size(), 32);
    EXPECT_EQ(first->userSessionIdHash().size(), 16);
    EXPECT_NE(first->userSessionId(), second->userSessionId());
    EXPECT_NE(first->userSessionIdHash(), second->userSessionIdHash());
    EXPECT_EQ(first->userIntercomSummary(), UserIntercomSummary(m_ann, {}, {}, {}, {}));
}

TEST_F(UserSessionTest, TheFirstUdpKeyComesOnTheNextTurnAndReachesEveryConnection)
{
    const Client first = connectClient();
    const Client second = connectClient();
    UserSession *session = createSession(m_ann);
    // The spy has to exist before the wait below, or the single signal could pass unseen. The
    // clients connect before the session is created, so no wait lies between its creation and the
    // check that the key is still empty.
    QSignalSpy changed(session, &UserSession::udpCryptKeyChanged);
    first.connection->setUserSessionId(session->userSessionId());
    second.connection->setUserSessionId(session->userSessionId());
    EXPECT_TRUE(session->udpCryptKey().isEmpty());
    ASSERT_TRUE(waitFor([&] { return changed.size() == 1; }));
    EXPECT_EQ(session->udpCryptKey().size(), 32);

    for (const Client &client : {first, second}) {
        ASSERT_TRUE(waitForReceived(client, 1));
        const auto messages = received(client);
        ASSERT_EQ(messages.size(), 1);
        // The cast gives null for a message of another type, and the assertion then ends the test
        // before the pointer is used.
        const auto *event = dynamic_cast<const UdpCryptKeyChangedEvent *>(messages.first().get());
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->udpCryptKey(), session->udpCryptKey());
    }
}

TEST_F(UserSessionTest, SettersAnnounceOnlyChangesExceptPushOptions)
{
    UserSession *session = createSession(m_ann);
    QSignalSpy device(session, &UserSession::clientDeviceTokenChanged);
    QSignalSpy voIp(session, &UserSession::voIpDeviceTokenChanged);
    QSignalSpy key(session, &UserSession::pushNotificationEncryptionKeyChanged);
    QSignalSpy idle(session, &UserSession::idleStateChanged);
    QSignalSpy intercom(session, &UserSession::userIntercomSummaryChanged);
    QSignalSpy diagnostics(session, &UserSession::userSessionDiagnosticSettingsChanged);
    QSignalSpy push(session, &UserSession::userPushNotificationOptionsChanged);

    // The second round repeats the values of the first. A count of 1 therefore means that the
    // repeat stayed silent, while the 2 for the push options means that an equal value was
    // announced as well.
    for (int round = 0; round < 2; ++round) {
        session->setClientDeviceToken(QStringLiteral("token"));
        session->setVoIpDeviceToken(QStringLiteral("voip"));
        session->setPushNotificationEncryptionKey("key");
        session->setIdleState(true);
        session->setUserIntercomSummary(UserIntercomSummary(m_ann, {1}, {}, {}, {}));
        session->setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings(true, false, false));
        session->setUserPushNotificationOptions(UserPushNotificationOptions());
    }
    for (const QSignalSpy *spy : {&device, &voIp, &key, &idle, &intercom, &diagnostics})
        EXPECT_EQ(spy->size(), 1);
    EXPECT_EQ(push.size(), 2);
}

TEST_F(UserSessionTest, VoIpPushesGoToTheDeviceTokenOnAndroidOnly)
{
    UserSession *android = createSession(m_ann, ClientType::Android, QStringLiteral("device"));
    UserSession *ios = createSession(m_ann, ClientType::iOS, QStringLiteral("device"));
    android->setVoIpDeviceToken(QStringLiteral("voip"));
    ios->setVoIpDeviceToken(QStringLiteral("voip"));
    EXPECT_EQ(android->deviceTokenForVoIpPush(), QStringLiteral("device"));
    EXPECT_EQ(ios->deviceTokenForVoIpPush(), QStringLiteral("voip"));
}

TEST_F(UserSessionTest, InfoShowsTheHashAndTheFirstConnectionsIpV4Address)
{
    UserSession *session = createSession(m_ann, ClientType::LinuxDesktop);
    EXPECT_EQ(session->toUserSessionInfo(),
              UserSessionInfo(session->userSessionIdHash(), session->userSessionCreatedUtcInMillis(), 0,
                              ClientType(ClientType::LinuxDesktop)));
    connectToSession(session);
    EXPECT_EQ(session->toUserSessionInfo().clientIpV4Address(), 0x7f000001u);
}

// The last connection of a session: mobile sessions with a device token survive it, the others end.
TEST_F(UserSessionTest, TheLastConnectionEndsTheSessionUnlessPushStillReachesIt)
{
    struct Case
    {
        ClientType::Value clientType;
        QString deviceToken;
        bool survives;
    };
    // The two Android rows differ only in the token, which shows that the client type alone does
    // not keep a session.
    const Case cases[] = {
        {ClientType::Windows, {}, false},
        {ClientType::Web, {}, false},
        {ClientType::Android, {}, false},
        {ClientType::Android, QStringLiteral("token"), true},
        {ClientType::iOS, QStringLiteral("token"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ClientType(c.clientType).name().toStdString());
        QPointer<UserSession> session = createSession(m_ann, c.clientType, c.deviceToken);
        const Client first = connectToSession(session);
        const Client second = connectToSession(session);
        // These values differ from the defaults so that the reset checked at the end is visible.
        // They are set before the spy on the summary is created; otherwise this change would be
        // counted too and the expected 1 would be 2.
        session->setUserIntercomSummary(UserIntercomSummary(m_ann, {1}, {1}, {}, {}));
        session->setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings(true, true, true));
        session->pingTimes().addPingTime(12);
        QSignalSpy last(server()->userSessionPool(), &UserSessionPool::lastConnectionForUserSessionIsAboutToBeDestroyed);
        QSignalSpy intercom(session.data(), &UserSession::userIntercomSummaryChanged);

        delete first.connection;
        processEvents();
        EXPECT_EQ(last.size(), 0);
        delete second.connection;
        // Both signals are checked before events are processed: they must come during the delete
        // itself. Whether the session survives is only checked after the events have run. The
        // summary is reset once in every case, even when the session then ends.
        EXPECT_EQ(last.size(), 1);
        EXPECT_EQ(intercom.size(), 1);
        processEvents();
        ASSERT_EQ(!session.isNull(), c.survives);
        if (c.survives) {
            EXPECT_EQ(session->userIntercomSummary(), UserIntercomSummary(m_ann, {}, {}, {}, {}));
            EXPECT_EQ(session->userSessionDiagnosticSettings(), UserSessionDiagnosticSettings());
            EXPECT_TRUE(session->pingTimes().lastPingTimes(64).isEmpty());
            EXPECT_EQ(server()->userSessionPool()->findByUserSessionId(session->userSessionId()), session);
        }
    }
}

TEST_F(UserSessionTest, DestroyingASessionClosesItsConnectionsAndLogsTheUser)
{
    QPointer<UserSession> session = createSession(m_ann, ClientType::MacOS);
    const Client client = connectToSession(session);
    LogCapture log(QtDebugMsg);
    // The server's connection must be gone as soon as the delete returns, without a turn of the
    // event loop. The client learns of it over the network, so its side is waited for.
    delete session;
    EXPECT_TRUE(client.connection.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("UserSession destroyed for user \"ann\" (MacOS)")));
    EXPECT_TRUE(client.client->waitForDisconnected());
}

TEST(UserSessionExpirerTimeout, FollowsTheClientTypeAndTheConfiguration)
{
    ZureduDovadoConfig config;
    config.m_webApiSessionTimeoutInSec = 1800;
    config.m_mobileSessionTimeoutInSec = 604800;
    EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(ClientType::Web), config), 1800000);
    EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(ClientType::Android), config), 604800000);
    EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(ClientType::iOS), config), 604800000);
    for (auto type : {ClientType::Windows, ClientType::MacOS, ClientType::LinuxDesktop, ClientType::Unknown})
        EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(type), config), -1);
    // Large values neither wrap nor turn negative.
    config.m_webApiSessionTimeoutInSec = 2147483647;
    // The product needs 64 bits: 2147483647 seconds is already the largest 32-bit int, before the
    // factor of 1000.
    EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(ClientType::Web), config), 2147483647000LL);
    // A negative setting becomes 0, which stays distinct from the -1 returned for the desktop and
    // unknown types.
    config.m_webApiSessionTimeoutInSec = -5;
    EXPECT_EQ(UserSessionExpirer::expireTimeoutInMillis(ClientType(ClientType::Web), config), 0);
}

TEST_F(UserSessionTest, AnIdleWebSessionExpiresAndEachRequestRestartsTheCount)
{
    QPointer<UserSession> web = startWithShortWebTimeout();
    QPointer<UserSession> desktop = createSession(m_ann, ClientType::Windows);
    UserSessionExpirer *expirer = web->userSessionExpirer();
    const qint64 timeoutMsec = 1000LL * webTimeoutSec();
    qint64 now = 1000000;
    expirer->setClock([&now] { return now; });

    // Used just within each timeout, it outlives several.
    for (int i = 0; i < 3; ++i) {
        // With a timeout of 1000 ms, the first prolong falls at 1000999. The next check comes at
        // 1001998 and finds 999 ms of idleness, one short of the limit.
        now += timeoutMsec - 1;
        expirer->expireIfIdle();
        // Delivers pending deleteLater calls at once. Without this, a session already scheduled
        // for deletion would still look alive in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(web.isNull());
        expirer->prolong();
    }
    // No prolong follows this step, so the idle time is exactly the timeout: reaching the limit is
    // enough, it need not be exceeded.
    now += timeoutMsec;
    expirer->expireIfIdle();
    EXPECT_TRUE(waitFor([&] { return web.isNull(); }));
    EXPECT_FALSE(desktop.isNull());
}

TEST_F(UserSessionTest, AnOpenStreamKeepsAWebSessionAndItsCloseStartsTheCount)
{
    QPointer<UserSession> web = startWithShortWebTimeout();
    UserSessionExpirer *expirer = web->userSessionExpirer();
    const qint64 timeoutMsec = 1000LL * webTimeoutSec();
    qint64 now = 1000000;
    expirer->setClock([&now] { return now; });
    // Time moves first, then the expirer checks, then a scheduled deletion is carried out. In that
    // order the caller can read the QPointer right after the call, without waiting.
    const auto idleFor = [&](qint64 msec) {
        now += msec;
        expirer->expireIfIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // Two streams, and a request meanwhile: neither the request nor the first close lets the count run.
    expirer->onStreamOpened();
    expirer->onStreamOpened();
    idleFor(2 * timeoutMsec);
    expirer->prolong();
    expirer->onStreamClosed();
    idleFor(2 * timeoutMsec);
    ASSERT_FALSE(web.isNull());
    // With a timeout of 1000 ms, the last request and the first close were at 1002000 and the
    // clock now reads 1004000. The open stream makes the present moment count as activity.
    EXPECT_EQ(expirer->lastActivityUtcInMillis(), now);

    // The last close is the last use: one full timeout from there, not less.
    expirer->onStreamClosed();
    EXPECT_EQ(expirer->lastActivityUtcInMillis(), now);
    // Counted from the last close at 1004000, the session must still live at 1004999 and be gone
    // at 1005000.
    idleFor(timeoutMsec - 1);
    ASSERT_FALSE(web.isNull());
    idleFor(1);
    EXPECT_TRUE(web.isNull());
}

TEST_F(UserSessionTest, AnIdleWebSessionEndsByItselfAFullTimeoutAfterItsLastUse)
{
    QPointer<UserSession> web = startWithShortWebTimeout();
    QElapsedTimer sinceLastUse;
    // Started before the prolong, so the measured span includes the whole idle time. Started
    // afterwards, it could read less than the timeout although the session had waited long enough.
    sinceLastUse.start();
    web->userSessionExpirer()->prolong();
    // Nothing here calls expireIfIdle or replaces the clock, so the session goes only if the
    // expirer acts on its own while the wait runs.
    EXPECT_TRUE(waitFor([&] { return web.isNull(); }));
    // The clock counts whole milliseconds.
    EXPECT_GE(sinceLastUse.elapsed(), 1000LL * webTimeoutSec() - 1);
}

} // namespace
