/*
 * Checks how sessions are looked up in the pool, how the pool relays their changes, and how the
 * connection finder turns users and rooms into lists of connections. The fixture supplies the
 * users and one room, and each test creates the sessions it needs, so the expected sizes follow
 * from who has how many sessions and who is in the room. Where order is not part of the
 * expectation, lists are compared as sets, with a separate size check because a set would hide
 * duplicates.
 */
#include "server_fixture.h"

#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "user_session.h"
#include "user_session_pool.h"

#include <QSignalSpy>

namespace {

// Ann and Bob share the room, while the administrator and the loner start outside it.
class UserSessionPoolTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        // Inserted after Ann and Bob, so that the administrator comes last among them where
        // connections are listed by ascending user id.
        m_admin = insertUser(QStringLiteral("admin"), true).userId();
        m_loner = insertUser(QStringLiteral("loner")).userId();
        m_room = insertRoom().roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
        // Ends the turn that made the inserts before a test asks for the members of the room.
        finishTurn();
    }

    UserSessionPool *pool() const { return server()->userSessionPool(); }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_admin = 0;
    qint64 m_loner = 0;
    qint64 m_room = 0;
};

TEST_F(UserSessionPoolTest, ASessionIsFoundEveryWayUntilItsDestructionHasBeenAnnounced)
{
    QSignalSpy created(pool(), &UserSessionPool::userSessionCreated);
    UserSession *first = createSession(m_ann);
    UserSession *second = createSession(m_ann, ClientType::Web);
    ASSERT_EQ(created.size(), 2);
    // The spy keeps one argument list per emission: the first first() picks the emission, the
    // second its session argument.
    EXPECT_EQ(created.first().first().value<UserSession *>(), first);
    EXPECT_EQ(pool()->findByUserSessionId(first->userSessionId()), first);
    EXPECT_EQ(pool()->findByUserSessionIdHash(first->userSessionIdHash()), first);
    // The order is part of the expectation: the newest session of a user comes first.
    EXPECT_EQ(pool()->allByUserId(m_ann), (QList<UserSession *>{second, first}));
    EXPECT_EQ(pool()->allByClientType(ClientType(ClientType::Web)), QList<UserSession *>{second});
    // A user id given twice is answered twice: Ann's 2 sessions, Bob's 0 and Ann's 2 again make 4.
    // The room query and the finder, in contrast, drop duplicates.
    EXPECT_EQ(pool()->allByUserIds({m_ann, m_bob, m_ann}).size(), 4);
    EXPECT_EQ(pool()->userSessionCount(), 2);

    QList<UserSession *> listedDuringAnnouncement;
    // The slot runs while the session is being deleted and records what the pool lists at that
    // moment. Both sessions must still be there, so that listeners can look up the one that is
    // ending; it is gone from every lookup once delete returns.
    QObject::connect(pool(), &UserSessionPool::userSessionIsAboutToBeDestroyed, pool(),
                     [&](UserSession *) { listedDuringAnnouncement = pool()->allByUserId(m_ann); });
    // Copied before the deletion, as the lookups afterwards need them and the session can no
    // longer be asked.
    const QByteArray id = first->userSessionId();
    const QByteArray hash = first->userSessionIdHash();
    delete first;
    EXPECT_EQ(listedDuringAnnouncement.size(), 2);
    EXPECT_EQ(pool()->allByUserId(m_ann), QList<UserSession *>{second});
    EXPECT_EQ(pool()->findByUserSessionId(id), nullptr);
    EXPECT_EQ(pool()->findByUserSessionIdHash(hash), nullptr);
}

TEST_F(UserSessionPoolTest, RoomQueriesListEachSessionOnce)
{
    UserSession *ann1 = createSession(m_ann);
    UserSession *ann2 = createSession(m_ann);
    UserSession *bob = createSession(m_bob);
    createSession(m_loner);
    // The room is named twice, yet the result is Ann's 2 sessions and Bob's 1, so 3 rather than 6.
    // The loner's session stays out.
    const QList<UserSession *> sessions = pool()->allByRoomIds({m_room, m_room});
    EXPECT_EQ(QSet<UserSession *>(sessions.begin(), sessions.end()), (QSet<UserSession *>{ann1, ann2, bob}));
    EXPECT_EQ(sessions.size(), 3);
}

TEST_F(UserSessionPoolTest, SessionChangesAreRelayedWithTheirSession)
{
    UserSession *session = createSession(m_ann);
    QSignalSpy idle(pool(), &UserSessionPool::userSessionIdleStateChanged);
    QSignalSpy intercom(pool(), &UserSessionPool::userSessionUserIntercomSummaryChanged);
    QSignalSpy token(pool(), &UserSessionPool::userSessionClientDeviceTokenChanged);
    session->setIdleState(true);
    session->setUserIntercomSummary(UserIntercomSummary(m_ann, {m_room}, {}, {}, {}));
    session->setClientDeviceToken(QStringLiteral("t"));
    // The loop goes over pointers because a QSignalSpy is a QObject and cannot be copied. Each
    // setter was called once, so each spy must hold exactly one signal, with the session as its
    // first argument.
    for (const QSignalSpy *spy : {&idle, &intercom, &token}) {
        ASSERT_EQ(spy->size(), 1);
        EXPECT_EQ(spy->first().first().value<UserSession *>(), session);
    }
}

// One connection per session, the most recently bound; sessions without a connection give nothing.
TEST_F(UserSessionPoolTest, TheFinderReachesEachSessionOnceByItsNewestConnection)
{
    UserSession *ann1 = createSession(m_ann);
    UserSession *ann2 = createSession(m_ann);
    UserSession *bob = createSession(m_bob);
    UserSession *admin = createSession(m_admin);
    UserSession *loner = createSession(m_loner);
    createSession(m_bob, ClientType::Android, QStringLiteral("token")); // no connection
    // These two connections stay unnamed because they must not be found: the third one, bound
    // last, stands for the session.
    connectToSession(ann1);
    connectToSession(ann1);
    const Client ann1Newest = connectToSession(ann1);
    const Client ann2Only = connectToSession(ann2);
    const Client bobOnly = connectToSession(bob);
    const Client adminOnly = connectToSession(admin);
    const Client lonerOnly = connectToSession(loner);

    const TcpConnectionFinder finder(server());
    EXPECT_EQ(finder.firstConnectionOfUserSession(ann1->userSessionId()), ann1Newest.connection);
    EXPECT_EQ(finder.firstConnectionOfUserSession("no such session"), nullptr);
    const TcpConnectionList ofAnn = finder.connectionsOfUser(m_ann);
    EXPECT_EQ(QSet<TcpConnection *>(ofAnn.begin(), ofAnn.end()),
              (QSet<TcpConnection *>{ann1Newest.connection, ann2Only.connection}));
    EXPECT_EQ(ofAnn.size(), 2);
    // Bob is asked for twice and listed once. The order counts here: Bob's user id is lower than
    // the loner's.
    EXPECT_EQ(finder.connectionsOfUsers({m_bob, m_bob, m_loner}),
              (TcpConnectionList{bobOnly.connection, lonerOnly.connection}));
    EXPECT_EQ(finder.connectionsOfRoomMembers(m_room).size(), 3);
    // Bob counts among his own room mates: Ann's 2 connections and his 1 make 3. The loner, who is
    // in no room, gets an empty list without even his own connection.
    EXPECT_EQ(finder.connectionsOfRoomMates(m_bob).size(), 3);
    EXPECT_TRUE(finder.connectionsOfRoomMates(m_loner).isEmpty());
    // There are six sessions and seven connections: Ann's first session has three but gives one,
    // and Bob's Android session has none, which leaves 5.
    EXPECT_EQ(finder.connectionsOfAllUserSessions().size(), 5);
    EXPECT_EQ(finder.connectionsOfClientType(ClientType(ClientType::Android)).size(), 0);

    // The administrator and bob's room mates in ascending user id order; an administrator who is also a room
    // mate is listed once.
    addMember(m_admin, m_room);
    finishTurn();
    const TcpConnectionList related = finder.connectionsOfUsersRelatedTo(m_bob);
    // Ann's 2, Bob's 1 and the administrator's 1, who now qualifies both by role and as a room
    // mate but is counted once.
    EXPECT_EQ(related.size(), 4);
    EXPECT_EQ(related.back(), adminOnly.connection);

    // Worked out together for several users, each gets its own list: a user in no room has the administrator alone.
    const QList<TcpConnectionList> each = finder.connectionsOfUsersRelatedToEach({m_loner, m_ann, m_loner});
    // The answer has one list per id asked for, in the same positions and with repeated ids kept,
    // so the loner's list appears at 0 and at 2.
    ASSERT_EQ(each.size(), 3);
    EXPECT_EQ(each[0], TcpConnectionList{adminOnly.connection});
    EXPECT_EQ(QSet<TcpConnection *>(each[1].begin(), each[1].end()),
              (QSet<TcpConnection *>{ann1Newest.connection, ann2Only.connection, bobOnly.connection,
                                     adminOnly.connection}));
    EXPECT_EQ(each[1].size(), 4);
    EXPECT_EQ(each[2], each[0]);
}

} // namespace
