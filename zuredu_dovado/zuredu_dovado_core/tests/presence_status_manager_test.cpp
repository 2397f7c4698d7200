#include "presence_fixture.h"

#include "log_capture.h"
#include "tcp_connection_pool.h"
#include "user_session.h"
#include "user_session_pool.h"

#include <QPointer>

namespace {

class PresenceStatusManagerTest : public PresenceFixture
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
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_admin = 0;
    qint64 m_loner = 0;
    qint64 m_room = 0;
};

// The final status from the user's choice and sessions, each case a fresh user.
TEST_F(PresenceStatusManagerTest, TheFinalStatusFollowsTheChoiceAndTheSessions)
{
    enum Audio { NoAudio, Listening, Talking, CameraOnly };
    struct Session {
        ClientType::Value clientType;
        bool connected;
        bool idle = false;
        Audio audio = NoAudio;
    };
    struct Case {
        const char *name;
        QList<Session> sessions;
        PresenceStatus::Value expected;
        PresenceStatus::Value chosen = PresenceStatus::Available;
    };
    const QList<Case> cases = {
        {"no session, whatever was chosen", {}, PresenceStatus::Offline, PresenceStatus::BusyWorking},
        {"desktop in use", {{ClientType::Windows, true}}, PresenceStatus::Available},
        {"desktop idle", {{ClientType::Windows, true, true}}, PresenceStatus::Away},
        {"desktop without connection", {{ClientType::LinuxDesktop, false}}, PresenceStatus::Away},
        {"mobile without connection", {{ClientType::Android, false}}, PresenceStatus::Away},
        {"one of two desktops in use",
         {{ClientType::Windows, true, true}, {ClientType::MacOS, true}},
         PresenceStatus::Available},
        {"idle desktop and a web session",
         {{ClientType::Windows, true, true}, {ClientType::Web, false}},
         PresenceStatus::Available},
        {"idle web session alone", {{ClientType::Web, false, true}}, PresenceStatus::Available},
        {"chosen status while idle",
         {{ClientType::Windows, true, true}},
         PresenceStatus::BusyWorking,
         PresenceStatus::BusyWorking},
        {"chosen Offline while in use",
         {{ClientType::Windows, true}},
         PresenceStatus::Offline,
         PresenceStatus::Offline},
        {"chosen Undefined", {{ClientType::Windows, true}}, PresenceStatus::Undefined, PresenceStatus::Undefined},
        {"chosen status in a call",
         {{ClientType::Windows, true, false, Listening}},
         PresenceStatus::Sleeping,
         PresenceStatus::Sleeping},
        {"listening", {{ClientType::Windows, true, false, Listening}}, PresenceStatus::BusyMeeting},
        {"talking on another session",
         {{ClientType::Windows, true}, {ClientType::iOS, true, false, Talking}},
         PresenceStatus::BusyMeeting},
        {"camera only", {{ClientType::Windows, true, false, CameraOnly}}, PresenceStatus::Available},
        {"idle while listening", {{ClientType::Windows, true, true, Listening}}, PresenceStatus::Away},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 userId = insertUser(QString::fromLatin1(c.name)).userId();
        finishTurn();
        if (c.chosen != PresenceStatus::Available)
            m_presence->setUserSelectedPresenceStatus(userId, c.chosen);
        for (const Session &s : c.sessions) {
            UserSession *session = s.connected
                ? logIn(handshakenClient(), userId, s.clientType, QStringLiteral("device"))
                : createSession(userId, s.clientType, QStringLiteral("device"));
            session->setIdleState(s.idle);
            const FlatSet<qint64> room{m_room};
            if (s.audio == Listening)
                session->setUserIntercomSummary(UserIntercomSummary(userId, room, {}, {}, {}));
            if (s.audio == Talking)
                session->setUserIntercomSummary(UserIntercomSummary(userId, {}, room, {}, {}));
            if (s.audio == CameraOnly)
                session->setUserIntercomSummary(UserIntercomSummary(userId, {}, {}, room, room));
        }
        processEvents();
        EXPECT_EQ(m_presence->finalPresenceStatus(userId), PresenceStatus(c.expected));
    }
}

// Who hears of a change: administrators and the user's room mates, the user's own clients too; nobody else.
TEST_F(PresenceStatusManagerTest, ChangesGoToAdministratorsAndRoomMatesAndTheChoiceDoesNotOutliveTheSessions)
{
    const Client bob = handshakenClient();
    logIn(bob, m_bob);
    const Client admin = handshakenClient();
    logIn(admin, m_admin);
    const Client loner = handshakenClient();
    logIn(loner, m_loner);
    EXPECT_EQ(presenceEventsOf(bob), QList{presence(m_bob, PresenceStatus::Available)});
    // Each login had a turn of its own (connecting the next client runs the event loop).
    EXPECT_EQ(presenceEventsOf(admin),
              (QList{presence(m_admin, PresenceStatus::Available), presence(m_loner, PresenceStatus::Available)}))
        << "an administrator hears of everyone";

    const Client ann = handshakenClient();
    UserSession *session = logIn(ann, m_ann);
    EXPECT_EQ(presenceEventsOf(bob).mid(1), QList{presence(m_ann, PresenceStatus::Available)});
    EXPECT_EQ(presenceEventsOf(ann), QList{presence(m_ann, PresenceStatus::Available)});
    EXPECT_TRUE(presenceEventsOf(admin).contains(presence(m_ann, PresenceStatus::Available)));
    EXPECT_TRUE(presenceEventsOf(loner).isEmpty());

    // The idle change and the choice come in one turn: the first refresh publishes, the second finds nothing new.
    session->setIdleState(true);
    m_presence->setUserSelectedPresenceStatus(m_ann, PresenceStatus::BusyWorking);
    EXPECT_EQ(presenceEventsOf(bob).mid(2), QList{presence(m_ann, PresenceStatus::BusyWorking)});

    // The last connection goes, the session with it, and the choice does not keep the user online.
    QPointer<UserSession> gone(session);
    delete ann.connection;
    processEvents();
    ASSERT_TRUE(gone.isNull());
    EXPECT_EQ(presenceEventsOf(bob).mid(3), QList{presence(m_ann, PresenceStatus::Offline)});
    EXPECT_EQ(m_presence->finalPresenceStatus(m_ann), PresenceStatus(PresenceStatus::Offline));

    // The choice is kept for the next login.
    logIn(handshakenClient(), m_ann, ClientType::MacOS);
    EXPECT_EQ(presenceEventsOf(bob).mid(4), QList{presence(m_ann, PresenceStatus::BusyWorking)});
    EXPECT_TRUE(presenceEventsOf(loner).isEmpty());
}

// The changes of one turn go out together: each related connection gets one event for the turn, holding each
// changed user it is related to once, with the status the user has at the end of the turn, and nobody unrelated.
TEST_F(PresenceStatusManagerTest, TheChangesOfOneTurnReachEachRelatedConnectionAsOneEvent)
{
    const Client bob1 = handshakenClient();
    logIn(bob1, m_bob);
    const Client bob2 = handshakenClient();
    logIn(bob2, m_bob, ClientType::Android);
    const Client admin = handshakenClient();
    logIn(admin, m_admin);
    const Client loner = handshakenClient();
    QList<qsizetype> before;
    for (const Client &client : {bob1, bob2, admin})
        before.append(presenceEventsOf(client).size());

    // One turn: ann logs in and goes idle, the loner logs in.
    const Client ann = handshakenClient();
    logIn(ann, m_ann)->setIdleState(true);
    logIn(loner, m_loner);

    const auto annAway = presence(m_ann, PresenceStatus::Away);
    EXPECT_EQ(presenceEventsOf(bob1).mid(before[0]), QList{annAway});
    EXPECT_EQ(presenceEventsOf(bob2).mid(before[1]), QList{annAway});
    QMap<qint64, PresenceStatus> both = annAway;
    both.insert(m_loner, PresenceStatus::Available);
    EXPECT_EQ(presenceEventsOf(admin).mid(before[2]), QList{both});
    EXPECT_EQ(presenceEventsOf(ann), QList{annAway});
    EXPECT_TRUE(presenceEventsOf(loner).isEmpty()) << "in no room, the loner has nobody to hear of";
}

// A burst of logins into one room costs each member one event per turn, not one per login: members who log in
// in one turn each hear of all of them at once, and those already there too.
TEST_F(PresenceStatusManagerTest, LoginsIntoOneRoomInOneTurnCostEachMemberOneEvent)
{
    const Client bob = handshakenClient();
    logIn(bob, m_bob);
    const qsizetype bobBefore = presenceEventsOf(bob).size();

    constexpr int kMembers = 12;
    QList<qint64> userIds;
    for (int i = 0; i < kMembers; ++i) {
        userIds.append(insertUser(QStringLiteral("member%1").arg(i)).userId());
        addMember(userIds.constLast(), m_room);
    }
    finishTurn();
    // Connected first, since connecting runs the event loop; then all log in within one turn.
    QList<Client> clients;
    for (int i = 0; i < kMembers; ++i)
        clients.append(handshakenClient());
    QList<UserSession *> sessions;
    QMap<qint64, PresenceStatus> everyone;
    for (int i = 0; i < kMembers; ++i) {
        sessions.append(logIn(clients.at(i), userIds.at(i)));
        everyone.insert(userIds.at(i), PresenceStatus::Available);
    }

    EXPECT_EQ(presenceEventsOf(bob).mid(bobBefore), QList{everyone});
    for (int i = 0; i < kMembers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(presenceEventsOf(clients.at(i)), QList{everyone});
    }

    // The next turn: half of them go idle, and each member hears of all of those in one event.
    QMap<qint64, PresenceStatus> away;
    for (int i = 0; i < kMembers; i += 2) {
        sessions.at(i)->setIdleState(true);
        away.insert(userIds.at(i), PresenceStatus::Away);
    }
    EXPECT_EQ(presenceEventsOf(bob).mid(bobBefore + 1), QList{away});
    for (int i = 0; i < kMembers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(presenceEventsOf(clients.at(i)).mid(1), QList{away});
    }
}

TEST_F(PresenceStatusManagerTest, AMobileSessionThatOutlivesItsConnectionIsAway)
{
    const Client bob = handshakenClient();
    logIn(bob, m_bob);
    const Client phone = handshakenClient();
    UserSession *session = logIn(phone, m_ann, ClientType::iOS, QStringLiteral("device"));
    EXPECT_EQ(presenceEventsOf(bob).last(), presence(m_ann, PresenceStatus::Available));

    delete phone.connection;
    EXPECT_EQ(presenceEventsOf(bob).last(), presence(m_ann, PresenceStatus::Away));
    EXPECT_EQ(server()->userSessionPool()->findByUserSessionId(session->userSessionId()), session);

    // A connection bound to it again brings the user back.
    bindNewClient(session);
    EXPECT_EQ(presenceEventsOf(bob).last(), presence(m_ann, PresenceStatus::Available));
}

// Changes take effect on the next turn of the event loop, and a status someone asked for counts as published.
TEST_F(PresenceStatusManagerTest, RefreshesAreDeferredAndAQueriedStatusIsNotSentAgain)
{
    const Client bob = handshakenClient();
    logIn(bob, m_bob);
    const qsizetype before = presenceEventsOf(bob).size();

    UserSession *session = logIn(handshakenClient(), m_ann);
    // Asked for before the deferred refresh has run: computed now and kept, so the refresh stays silent.
    EXPECT_EQ(m_presence->finalPresenceStatus(m_ann), PresenceStatus(PresenceStatus::Available));
    EXPECT_EQ(presenceEventsOf(bob).size(), before);

    session->setIdleState(true);
    EXPECT_EQ(m_presence->finalPresenceStatus(m_ann), PresenceStatus(PresenceStatus::Available))
        << "the idle change takes effect on the next turn";
    processEvents();
    EXPECT_EQ(m_presence->finalPresenceStatus(m_ann), PresenceStatus(PresenceStatus::Away));

    // Two changes in one turn that end where they began send nothing.
    session->setIdleState(false);
    session->setIdleState(true);
    EXPECT_EQ(presenceEventsOf(bob).mid(before), QList{presence(m_ann, PresenceStatus::Away)});
}

TEST_F(PresenceStatusManagerTest, AConnectionBoundToAnUnknownSessionIsLoggedByLengthOnly)
{
    const Client client = connectClient();
    LogCapture log(QtCriticalMsg);
    client.connection->setUserSessionId(UserSession::generateUserSessionId());
    processEvents();
    ASSERT_EQ(log.size(), 1) << log.text().toStdString();
    EXPECT_EQ(log.single(), QStringLiteral("UserSession not found by userSessionId (length 32 bytes)"));
}

} // namespace
