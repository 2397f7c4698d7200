/*
 * Feeds intercom summaries into single sessions and checks both the merged summary the manager
 * computes for a user and the events that logged-in clients receive. Each test starts with ann and
 * bob in one room, and with an administrator and a loner outside it. Everyone but ann has a
 * logged-in client by then, so a test creates ann's sessions itself and the others' clients record
 * what follows. The recorded events are cumulative, so expectations list the whole history in
 * order or skip a known number of earlier events.
 */
#include "presence_fixture.h"

#include "user_session.h"
#include "user_session_pool.h"

#include <QPointer>

namespace {

class IntercomSummaryManagerTest : public PresenceFixture
{
protected:
    void SetUp() override
    {
        PresenceFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_admin = insertUser(QStringLiteral("admin"), true).userId();
        m_loner = insertUser(QStringLiteral("loner")).userId();
        m_room = insertRoom().roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
        finishTurn();

        m_bobClient = handshakenClient();
        logIn(m_bobClient, m_bob);
        m_adminClient = handshakenClient();
        logIn(m_adminClient, m_admin);
        m_lonerClient = handshakenClient();
        logIn(m_lonerClient, m_loner);
    }

    // What the room mate, the administrator outside the room and the user without rooms have received.
    void expectReceived(const QList<UserIntercomSummary> &byBob)
    {
        // Compares with everything received since the client connected, so a second call with the
        // same list proves that nothing was sent in between.
        EXPECT_EQ(intercomEventsOf(m_bobClient), byBob);
        EXPECT_TRUE(intercomEventsOf(m_adminClient).isEmpty());
        EXPECT_TRUE(intercomEventsOf(m_lonerClient).isEmpty());
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_admin = 0;
    qint64 m_loner = 0;
    qint64 m_room = 0;
    Client m_bobClient;
    Client m_adminClient;
    Client m_lonerClient;
};

// The four sets of a summary are merged separately, across connected or unconnected sessions
// alike; none of the sessions here has a client.
TEST_F(IntercomSummaryManagerTest, TheUserSummaryIsTheUnionOfTheSessions)
{
    EXPECT_EQ(m_intercom->userIntercomSummaryByUserId(m_ann), UserIntercomSummary(m_ann, {}, {}, {}, {}))
        << "a user without sessions has an empty summary, not a null one";

    UserSession *first = createSession(m_ann);
    UserSession *second = createSession(m_ann, ClientType::Android);
    UserSession *third = createSession(m_ann, ClientType::Web);
    // The values overlap on purpose: 2 and 9 occur in two sessions each and must appear once in
    // the result.
    first->setUserIntercomSummary(UserIntercomSummary(m_ann, {1, 2}, {7}, {}, {9}));
    second->setUserIntercomSummary(UserIntercomSummary(m_ann, {3, 2}, {}, {5}, {9, 8}));
    third->setUserIntercomSummary(UserIntercomSummary(m_ann, {0}, {}, {}, {}));
    // Bob's 4 is in every set, so it would show up in ann's result if sessions of another user
    // were merged in.
    createSession(m_bob)->setUserIntercomSummary(UserIntercomSummary(m_bob, {4}, {4}, {4}, {4}));
    // The first set is {1, 2} with {3, 2} and {0}, giving {0, 1, 2, 3}; the last is {9} with {9,
    // 8}, giving {8, 9}.
    EXPECT_EQ(m_intercom->userIntercomSummaryByUserId(m_ann),
              UserIntercomSummary(m_ann, {0, 1, 2, 3}, {7}, {5}, {8, 9}));
}

// Each change of a session's summary goes to the user's room mates as the merged summary; nobody else hears of it.
TEST_F(IntercomSummaryManagerTest, ChangesGoToRoomMatesOnly)
{
    const Client annClient = handshakenClient();
    UserSession *desktop = logIn(annClient, m_ann);
    UserSession *phone = createSession(m_ann, ClientType::Android, QStringLiteral("device"));
    desktop->setUserIntercomSummary(UserIntercomSummary(m_ann, {m_room}, {}, {}, {}));
    phone->setUserIntercomSummary(UserIntercomSummary(m_ann, {}, {m_room}, {}, {}));
    // The same value again changes nothing and sends nothing.
    phone->setUserIntercomSummary(UserIntercomSummary(m_ann, {}, {m_room}, {}, {}));

    // The second event still holds the desktop's room, because the union is published and not the
    // phone's own value.
    const QList<UserIntercomSummary> expected = {UserIntercomSummary(m_ann, {m_room}, {}, {}, {}),
                                                 UserIntercomSummary(m_ann, {m_room}, {m_room}, {}, {})};
    expectReceived(expected);
    EXPECT_EQ(intercomEventsOf(annClient), expected) << "the user is a room mate of the user";

    // A user in no room tells nobody.
    UserSession *loner = createSession(m_loner);
    // The summary names bob's room, yet bob hears nothing: recipients follow from the user's
    // memberships, not from the rooms in the summary.
    loner->setUserIntercomSummary(UserIntercomSummary(m_loner, {m_room}, {}, {}, {}));
    expectReceived(expected);
}

// A session that ends gives up its rooms while it is still listed with its user's other sessions.
TEST_F(IntercomSummaryManagerTest, AnEndingSessionPublishesTheSummaryWithoutItsRooms)
{
    UserSession *talking = createSession(m_ann);
    UserSession *listening = createSession(m_ann, ClientType::Web);
    UserSession *quiet = createSession(m_ann, ClientType::MacOS);
    talking->setUserIntercomSummary(UserIntercomSummary(m_ann, {}, {5}, {}, {}));
    listening->setUserIntercomSummary(UserIntercomSummary(m_ann, {7}, {}, {}, {}));
    const QList<UserIntercomSummary> before = intercomEventsOf(m_bobClient);
    ASSERT_EQ(before.size(), 2);

    QList<int> sessionsListedMeanwhile;
    // Connected after the summary was set, so only the change made during destruction is counted.
    // The single 3 covers the talking, listening and quiet sessions, and shows that the signal
    // came once.
    QObject::connect(talking, &UserSession::userIntercomSummaryChanged, server(), [&] {
        sessionsListedMeanwhile.append(static_cast<int>(server()->userSessionPool()->allByUserId(m_ann).size()));
    });
    delete talking;
    EXPECT_EQ(sessionsListedMeanwhile, QList{3});
    delete quiet;
    // Two sessions ended but one event follows: dropping {5} leaves {7} from the listening
    // session, and the quiet one had nothing to take out of the union.
    EXPECT_EQ(intercomEventsOf(m_bobClient).mid(2), QList{UserIntercomSummary(m_ann, {7}, {}, {}, {})})
        << "a session ending with an empty summary sends nothing";
    EXPECT_EQ(listening->userIntercomSummary(), UserIntercomSummary(m_ann, {7}, {}, {}, {}));
}

// The last connection of a desktop session clears its summary, and the session's end then has nothing to add.
TEST_F(IntercomSummaryManagerTest, ALostConnectionClearsTheSummaryOnce)
{
    const Client annClient = handshakenClient();
    // The session is destroyed along with its last connection, so a guarded pointer is needed to
    // observe that without dangling.
    QPointer<UserSession> session = logIn(annClient, m_ann);
    session->setUserIntercomSummary(UserIntercomSummary(m_ann, {m_room}, {m_room}, {}, {}));
    // From here on ann's client must not be asked for its events, since that sends a marker
    // through the connection.
    delete annClient.connection;
    processEvents();
    ASSERT_TRUE(session.isNull());
    expectReceived(
        {UserIntercomSummary(m_ann, {m_room}, {m_room}, {}, {}), UserIntercomSummary(m_ann, {}, {}, {}, {})});
}

} // namespace
