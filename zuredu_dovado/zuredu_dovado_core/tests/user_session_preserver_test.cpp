#include "server_component.h"
#include "server_fixture.h"

#include "log_capture.h"
#include "server_property_engine.h"
#include "server_push_notification_options.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_expirer.h"
#include "user_session_pool.h"
#include "user_session_preserver.h"

#include <QDateTime>
#include <QTest>

#include <functional>

namespace {

class UserSessionPreserverTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        startPreserver();
    }

    // The server's preserver, after the restore of its first turn.
    void startPreserver()
    {
        m_preserver = serverComponent<UserSessionPreserver>(server());
        processEvents();
    }

    void restartServer()
    {
        stopServer();
        startServer(config());
        startPreserver();
    }

    QList<UserSessionSnapshot> stored()
    {
        finishTurn();
        return m_storage->userSessionSnapshotDao()->selectAllUserSessionSnapshots();
    }

    QList<QByteArray> storedIds()
    {
        QList<QByteArray> ids;
        for (const UserSessionSnapshot &snapshot : stored())
            ids.append(snapshot.userSessionId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    UserSessionSnapshot storedSnapshot(const QByteArray &userSessionId)
    {
        for (const UserSessionSnapshot &snapshot : stored()) {
            if (snapshot.userSessionId() == userSessionId)
                return snapshot;
        }
        return UserSessionSnapshot();
    }

    // Written behind the engine's back, as a previous run of the server left it.
    void insertSnapshot(const QByteArray &userSessionId, qint64 userId, ClientType::Value clientType,
                        qint64 lastAccessedUtcMillis)
    {
        const UserSessionSnapshotProperties properties(ClientType(clientType), QStringLiteral("token"), {}, {}, false,
                                                       UserPushNotificationOptions());
        m_storage->userSessionSnapshotDao()->insertUserSessionSnapshot(
            UserSessionSnapshot(userSessionId, userId, properties, lastAccessedUtcMillis));
        finishTurn();
    }

    UserSessionPool *pool() const { return server()->userSessionPool(); }

    static UserPushNotificationOptions quietPushOptions()
    {
        return UserPushNotificationOptions(false, {PresenceStatus(PresenceStatus::Sleeping)});
    }

    // The server's push options once they name a new push project for Android, another than the sessions were made
    // under.
    static ServerPushNotificationOptions anotherPushProject()
    {
        return ServerPushNotificationOptions(
            true, false, true, false,
            CustomPushOptionsForAndroid(QStringLiteral("another-project"), QStringLiteral("app"), QStringLiteral("api"),
                                        QStringLiteral("kid"), QStringLiteral("key"), QStringLiteral("mail"),
                                        QStringLiteral("uri")),
            CustomPushOptionsForIOS());
    }

    qint64 m_ann = 0;
    UserSessionPreserver *m_preserver = nullptr;
};

} // namespace

// Web sessions, and mobile sessions that push still reaches; never desktops or mobiles without a token.
TEST_F(UserSessionPreserverTest, OnlyWebAndMobileSessionsWithATokenAreWrittenWhenCreated)
{
    const struct {
        ClientType::Value clientType;
        QString deviceToken;
        bool preserved;
    } cases[] = {
        {ClientType::Windows, QStringLiteral("token"), false},
        {ClientType::MacOS, {}, false},
        {ClientType::LinuxDesktop, {}, false},
        {ClientType::Unknown, {}, false},
        {ClientType::Android, {}, false},
        {ClientType::iOS, {}, false},
        {ClientType::Android, QStringLiteral("fcm"), true},
        {ClientType::iOS, QStringLiteral("apns"), true},
        {ClientType::Web, {}, true},
    };
    QList<QByteArray> expected;
    for (const auto &c : cases) {
        const UserSession *session = createSession(m_ann, c.clientType, c.deviceToken);
        EXPECT_EQ(UserSessionPreserver::isPreservable(session), c.preserved) << ClientType(c.clientType).name().toStdString();
        if (c.preserved)
            expected.append(session->userSessionId());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(storedIds(), expected);
}

TEST_F(UserSessionPreserverTest, AMobileSnapshotFollowsItsTokensKeyAndPushOptions)
{
    UserSession *session = createSession(m_ann, ClientType::Android, QStringLiteral("fcm"));
    session->setVoIpDeviceToken(QStringLiteral("voip"));
    // An Android phone takes its calls through the device token.
    EXPECT_EQ(storedSnapshot(session->userSessionId()).properties().voIpDeviceToken(), QStringLiteral("fcm"));

    session->setClientDeviceToken(QStringLiteral("fcm2"));
    session->setPushNotificationEncryptionKey("secret");
    session->setUserPushNotificationOptions(quietPushOptions());

    const UserSessionSnapshot snapshot = storedSnapshot(session->userSessionId());
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot.userId(), m_ann);
    EXPECT_EQ(snapshot.properties(),
              UserSessionSnapshotProperties(ClientType(ClientType::Android), QStringLiteral("fcm2"),
                                            QStringLiteral("fcm2"), "secret", false, quietPushOptions()));
    EXPECT_EQ(snapshot.lastAccessedByClientUtcMillis(),
              session->userSessionExpirer()->lastActivityUtcInMillis());
}

TEST_F(UserSessionPreserverTest, PreservedSessionsComeBackAfterARestart)
{
    UserSession *web = createSession(m_ann, ClientType::Web);
    UserSession *phone = pool()->createUserSession(m_ann, UserSession::generateUserSessionId(),
                                                   ClientType(ClientType::iOS), QStringLiteral("apns"),
                                                   QStringLiteral("voip"), "secret", true);
    phone->setUserPushNotificationOptions(quietPushOptions());
    const UserSession *desktop = createSession(m_ann, ClientType::Windows);
    const UserSession *tokenless = createSession(m_ann, ClientType::Android);
    ASSERT_TRUE(waitFor([&] { return !phone->udpCryptKey().isEmpty(); }));
    phone->setUserIntercomSummary(UserIntercomSummary(m_ann, {1}, {}, {}, {}));
    const QByteArray webId = web->userSessionId();
    const QByteArray webHash = web->userSessionIdHash();
    const QByteArray phoneId = phone->userSessionId();
    const QByteArray phoneHash = phone->userSessionIdHash();
    const QByteArray phoneUdpKey = phone->udpCryptKey();
    const QByteArray desktopId = desktop->userSessionId();
    const QByteArray tokenlessId = tokenless->userSessionId();

    restartServer();

    EXPECT_EQ(pool()->userSessionCount(), 2);
    EXPECT_EQ(pool()->findByUserSessionId(desktopId), nullptr);
    EXPECT_EQ(pool()->findByUserSessionId(tokenlessId), nullptr);

    const UserSession *restoredWeb = pool()->findByUserSessionId(webId);
    ASSERT_NE(restoredWeb, nullptr);
    EXPECT_EQ(restoredWeb->userSessionIdHash(), webHash);
    EXPECT_EQ(restoredWeb->clientType(), ClientType(ClientType::Web));
    EXPECT_EQ(restoredWeb->userId(), m_ann);

    UserSession *restoredPhone = pool()->findByUserSessionId(phoneId);
    ASSERT_NE(restoredPhone, nullptr);
    EXPECT_EQ(pool()->findByUserSessionIdHash(phoneHash), restoredPhone);
    EXPECT_EQ(restoredPhone->clientType(), ClientType(ClientType::iOS));
    EXPECT_EQ(restoredPhone->clientDeviceToken(), QStringLiteral("apns"));
    EXPECT_EQ(restoredPhone->voIpDeviceToken(), QStringLiteral("voip"));
    EXPECT_EQ(restoredPhone->pushNotificationEncryptionKey(), QByteArray("secret"));
    EXPECT_TRUE(restoredPhone->isClientSignedByProductionCertificate());
    EXPECT_EQ(restoredPhone->userPushNotificationOptions(), quietPushOptions());
    EXPECT_EQ(restoredPhone->userIntercomSummary(), UserIntercomSummary(m_ann, {}, {}, {}, {}));
    EXPECT_FALSE(restoredPhone->isIdle());
    ASSERT_TRUE(waitFor([&] { return !restoredPhone->udpCryptKey().isEmpty(); }));
    EXPECT_NE(restoredPhone->udpCryptKey(), phoneUdpKey);

    // Restored sessions are written again at once, so a second restart finds them too.
    EXPECT_EQ(storedIds(), (QList<QByteArray>{qMin(webId, phoneId), qMax(webId, phoneId)}));
    restartServer();
    EXPECT_EQ(pool()->userSessionCount(), 2);
}

// Snapshots that are expired, of a client type that never expires, or of a user who is gone or may not log in are
// not restored, and none of them stays in the database.
TEST_F(UserSessionPreserverTest, SnapshotsThatMayNotComeBackAreDropped)
{
    const qint64 suspended = insertUser(QStringLiteral("sue")).userId();
    const qint64 leaving = insertUser(QStringLiteral("lea")).userId();
    const qint64 deleted = insertUser(QStringLiteral("dan")).userId();
    stopServer();
    for (const auto &[userId, status] : {std::pair{suspended, UserStatus::Suspended},
                                         std::pair{leaving, UserStatus::DeletionInProgress}}) {
        const User user = engine()->userEngine()->userByUserId(userId);
        storage()->userDao()->insertOrReplaceUser(User(user.userId(), user.userName(), user.passwordHash(),
                                                       UserStatus(status), false, user.properties(),
                                                       user.createdUtcMillis(), user.lastModifiedUtcMillis()));
    }
    engine()->userEngine()->deleteUserByUserId(deleted);

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 webTimeout = 1800 * 1000;
    const QByteArray fresh(32, 'a');
    insertSnapshot(fresh, m_ann, ClientType::Web, now - webTimeout + 60000);
    insertSnapshot(QByteArray(32, 'b'), m_ann, ClientType::Web, now - webTimeout - 1000);
    insertSnapshot(QByteArray(32, 'c'), m_ann, ClientType::Windows, now);
    insertSnapshot(QByteArray(32, 'd'), suspended, ClientType::Web, now);
    insertSnapshot(QByteArray(32, 'g'), leaving, ClientType::iOS, now);
    // The database keeps no snapshot of a user who does not exist; one from before a failed deletion is made
    // behind the foreign key's back.
    execDirect("PRAGMA foreign_keys = OFF");
    insertSnapshot(QByteArray(32, 'e'), deleted, ClientType::Android, now);
    insertSnapshot(QByteArray(32, 'f'), 9999, ClientType::Web, now);
    execDirect("PRAGMA foreign_keys = ON");

    LogCapture log;
    startServer(config());
    startPreserver();

    ASSERT_EQ(pool()->userSessionCount(), 1);
    EXPECT_NE(pool()->findByUserSessionId(fresh), nullptr);
    EXPECT_EQ(storedIds(), QList<QByteArray>{fresh});
    EXPECT_EQ(log.criticals(), QStringList{QStringLiteral("Timeout is not defined, consider the UserSessionSnapshot expired")});
    EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("1 UserSession-s restored from UserSessionSnapshot-s.")));
}

TEST_F(UserSessionPreserverTest, AnEndedSessionLeavesNoSnapshot)
{
    UserSession *web = createSession(m_ann, ClientType::Web);
    UserSession *phone = createSession(m_ann, ClientType::iOS, QStringLiteral("apns"));
    const QByteArray phoneId = phone->userSessionId();
    ASSERT_EQ(stored().size(), 2);

    web->deleteLater();
    processEvents();
    EXPECT_EQ(storedIds(), QList<QByteArray>{phoneId});
    delete phone;
    EXPECT_TRUE(stored().isEmpty());
}

// A change of a user's name, password or status ends the user's sessions a moment later. Their snapshots go with
// the change, in its own transaction, and no save writes them back while the sessions wait to end: a restart
// however soon after the change brings none of them back. Another user's session comes back as ever.
TEST_F(UserSessionPreserverTest, SessionsEndedByAChangeOfTheirUserLeaveNoSnapshot)
{
    const struct {
        const char *name;
        std::function<User(const User &)> changed;
    } cases[] = {
        {"password",
         [](const User &u) {
             return User(u.userId(), u.userName(), QStringLiteral("another"), u.status(), u.isAdmin(), u.properties(),
                         u.createdUtcMillis(), u.lastModifiedUtcMillis() + 1);
         }},
        {"name",
         [](const User &u) {
             return User(u.userId(), u.userName() + QStringLiteral("-renamed"), u.passwordHash(), u.status(),
                         u.isAdmin(), u.properties(), u.createdUtcMillis(), u.lastModifiedUtcMillis() + 1);
         }},
        {"suspension",
         [](const User &u) {
             return User(u.userId(), u.userName(), u.passwordHash(), UserStatus(UserStatus::Suspended), u.isAdmin(),
                         u.properties(), u.createdUtcMillis(), u.lastModifiedUtcMillis() + 1);
         }},
    };
    const QByteArray bystanderId = createSession(m_ann, ClientType::Web)->userSessionId();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const User user = insertUser(QStringLiteral("user-") + QLatin1String(c.name));
        UserSession *web = createSession(user.userId(), ClientType::Web);
        UserSession *phone = createSession(user.userId(), ClientType::Android, QStringLiteral("fcm"));
        const QByteArray webId = web->userSessionId();
        const QByteArray phoneId = phone->userSessionId();
        ASSERT_EQ(stored().size(), 3);

        EXPECT_FALSE(engine()->userEngine()->updateUser(c.changed(user)).isRefused());
        EXPECT_EQ(storedIds(), QList<QByteArray>{bystanderId});
        // The sessions live on for a moment; what would write their snapshots meanwhile leaves them out.
        ASSERT_EQ(pool()->findByUserSessionId(phoneId), phone);
        phone->setClientDeviceToken(QStringLiteral("fcm2"));
        m_preserver->saveAllUserSessionSnapshots();
        EXPECT_EQ(storedIds(), QList<QByteArray>{bystanderId});

        restartServer();
        EXPECT_EQ(pool()->findByUserSessionId(webId), nullptr);
        EXPECT_EQ(pool()->findByUserSessionId(phoneId), nullptr);
        EXPECT_NE(pool()->findByUserSessionId(bystanderId), nullptr);
    }
}

// A new push project ends the Android sessions that only pushes reach: a restart right after the change brings none
// of them back. One with a connection stays, stored.
TEST_F(UserSessionPreserverTest, AndroidSessionsEndedByANewPushProjectLeaveNoSnapshot)
{
    const QByteArray unreachableId = createSession(m_ann, ClientType::Android, QStringLiteral("fcm"))->userSessionId();
    const QByteArray webId = createSession(m_ann, ClientType::Web)->userSessionId();
    ASSERT_EQ(stored().size(), 2);
    engine()->serverPropertyEngine()->setServerPushNotificationOptions(anotherPushProject());
    EXPECT_EQ(storedIds(), QList<QByteArray>{webId});

    restartServer();
    EXPECT_EQ(pool()->findByUserSessionId(unreachableId), nullptr);
    EXPECT_NE(pool()->findByUserSessionId(webId), nullptr);
}

// An Android session that a connection reaches while the new push project is not yet committed is not ended by it;
// it stays stored, and a restart right after the commit brings it back.
TEST_F(UserSessionPreserverTest, AnAndroidSessionReachedBeforeANewPushProjectIsCommittedStaysStored)
{
    UserSession *reached = createSession(m_ann, ClientType::Android, QStringLiteral("fcm"));
    const QByteArray reachedId = reached->userSessionId();
    const Client client = connectClient();
    ASSERT_TRUE(client.connection);
    ASSERT_EQ(stored().size(), 1);
    engine()->serverPropertyEngine()->setServerPushNotificationOptions(anotherPushProject());
    client.connection->setUserSessionId(reachedId);
    finishTurn();
    processEvents();
    ASSERT_EQ(pool()->findByUserSessionId(reachedId), reached);
    EXPECT_EQ(storedIds(), QList<QByteArray>{reachedId});

    restartServer();
    EXPECT_NE(pool()->findByUserSessionId(reachedId), nullptr);
}

// A storage that fails as a session ends does not end the server: the failure is logged and the session leaves the
// pool like any other. Its snapshot stays behind, for the next start to judge.
TEST_F(UserSessionPreserverTest, ASnapshotThatCannotBeDeletedLeavesTheServerRunning)
{
    UserSession *web = createSession(m_ann, ClientType::Web);
    const QByteArray webId = web->userSessionId();
    UserSession *other = createSession(m_ann, ClientType::Web);
    ASSERT_EQ(stored().size(), 2);
    execDirect("CREATE TRIGGER REFUSE_DELETE BEFORE DELETE ON USER_SESSION_SNAPSHOT "
               "BEGIN SELECT RAISE(ABORT, 'the disk is gone'); END");
    LogCapture log;
    delete web;
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("DataLayerException"))) << log.text().toStdString();
    EXPECT_EQ(pool()->findByUserSessionId(webId), nullptr);
    EXPECT_EQ(pool()->allUserSessions(), QList<UserSession *>{other});
    execDirect("DROP TRIGGER REFUSE_DELETE");
    EXPECT_EQ(stored().size(), 2);
}

// What the preserver does every minute: the stored set becomes that of the live preservable sessions, with their
// current last access.
TEST_F(UserSessionPreserverTest, SavingAllReplacesTheStoredSnapshots)
{
    UserSession *web = createSession(m_ann, ClientType::Web);
    createSession(m_ann, ClientType::Windows);
    const qint64 inserted = QDateTime::currentMSecsSinceEpoch();
    insertSnapshot(QByteArray(32, 's'), m_ann, ClientType::Web, inserted);
    // The last access saved must be the one after this prolongation, at a later millisecond than anything before.
    ASSERT_TRUE(waitFor([&] { return QDateTime::currentMSecsSinceEpoch() > inserted; }));
    web->userSessionExpirer()->prolong();

    m_preserver->saveAllUserSessionSnapshots();

    const QList<UserSessionSnapshot> snapshots = stored();
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_EQ(snapshots.first().userSessionId(), web->userSessionId());
    EXPECT_EQ(snapshots.first().lastAccessedByClientUtcMillis(), web->userSessionExpirer()->lastActivityUtcInMillis());
}
