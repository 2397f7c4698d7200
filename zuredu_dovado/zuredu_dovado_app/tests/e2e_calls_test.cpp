// End to end: calls ring every session of the room's other members and nobody outside the room, are accepted and
// ended; nudges, typing notices and remote input reach only whom they concern and are refused in another user's
// name; a ping is answered before login, and at once when it follows a damaged frame in the same write.
#include "data_frame.h"
#include "e2e_fixture.h"

#include "accept_call_request.h"
#include "add_user_to_public_room_request.h"
#include "call_accepted_event.h"
#include "call_ended_event.h"
#include "end_call_request.h"
#include "incoming_call_event.h"
#include "nudge_event.h"
#include "remote_user_input_event.h"
#include "send_nudge_request.h"
#include "set_remote_control_enabled_request.h"
#include "start_call_request.h"
#include "start_call_response.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "typing_state_broadcast.h"

#include <QDateTime>

using namespace client_server_protocol;

namespace {

// The administrator and bob, on two desktops, in a room; alice is outside it until a test adds her.
class E2eCallsTest : public E2eTeamFixture
{
protected:
    void SetUp() override
    {
        E2eTeamFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_bobSecond = loginAs(QStringLiteral("bob"));
        m_room = createPublicRoom(*m_admin, QStringLiteral("Call room"), {m_bob->userId()});
        ASSERT_GT(m_room, 0);
    }

    // After a round trip of each client: what the server sent them before now has arrived.
    void settle()
    {
        for (E2eClient *client : clients())
            ASSERT_TRUE(client->roundTrip());
    }

    QList<E2eClient *> clients() const { return {m_admin.get(), m_bob.get(), m_bobSecond.get(), m_alice.get()}; }

    template <class MessageType>
    static qsizetype countOf(E2eClient &client, const std::function<bool(const MessageType &)> &accepts = {})
    {
        return client.received<MessageType>(accepts).size();
    }

    // Whether the client was told it may not do what it just did, by an error answer or a server error event.
    static bool refused(E2eClient &client, const QString &errorText)
    {
        return errorText.startsWith(QStringLiteral("Permission denied"))
            || !client.serverErrors().filter(QStringLiteral("ermission denied")).isEmpty();
    }

    std::unique_ptr<E2eClient> m_bobSecond;
    qint64 m_room = -1;
};

TEST_F(E2eCallsTest, ACallRingsEverySessionOfTheOtherMembersAndIsAcceptedAndEnded)
{
    const qint64 adminId = m_admin->userId();
    const qint64 bobId = m_bob->userId();
    const qint64 aliceId = m_alice->userId();
    // alice is listed as a callee but is no member: she is not rung.
    const auto started = m_admin->call<StartCallResponse>(
        StartCallRequest(m_admin->nextRequestId(), m_room, FlatSet<qint64>{bobId, aliceId}));
    ASSERT_TRUE(started);
    const auto ringsFromAdmin = [&](const IncomingCallEvent &event) {
        return event.roomId() == m_room && event.callerUserId() == adminId;
    };
    for (E2eClient *bobSession : {m_bob.get(), m_bobSecond.get()})
        EXPECT_TRUE(bobSession->waitForEvent<IncomingCallEvent>(ringsFromAdmin)) << bobSession->describeReceived();
    settle();
    EXPECT_EQ(countOf<IncomingCallEvent>(*m_alice), 0) << "a user outside the room was rung";
    EXPECT_EQ(countOf<IncomingCallEvent>(*m_admin), 0) << "the caller rang itself";

    SCOPED_TRACE("bob accepts: the caller hears of it");
    const auto accepted = m_bob->call<AcceptCallResponse>(AcceptCallRequest(m_bob->nextRequestId(), m_room, adminId));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->error().errorCode(), 0) << accepted->error().errorText().toStdString();
    EXPECT_TRUE(m_admin->waitForEvent<CallAcceptedEvent>([&](const CallAcceptedEvent &event) {
        return event.roomId() == m_room && event.callAccepterUserId() == bobId
            && event.callInitiatorUserId() == adminId;
    })) << m_admin->describeReceived();

    SCOPED_TRACE("someone outside the room cannot end the call");
    const auto foreignEnd =
        m_alice->call<EndCallResponse>(EndCallRequest(m_alice->nextRequestId(), m_room, adminId, CallEndReason::Ended));
    ASSERT_TRUE(foreignEnd);
    EXPECT_TRUE(refused(*m_alice, foreignEnd->error().errorText())) << foreignEnd->toString().toStdString();

    SCOPED_TRACE("bob ends it: every session in the room hears of it, nobody else");
    const auto ended =
        m_bob->call<EndCallResponse>(EndCallRequest(m_bob->nextRequestId(), m_room, adminId, CallEndReason::Ended));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->error().errorCode(), 0) << ended->error().errorText().toStdString();
    const auto endedByBob = [&](const CallEndedEvent &event) {
        return event.roomId() == m_room && event.callEnderUserId() == bobId && event.callInitiatorUserId() == adminId
            && event.callEndReason() == CallEndReason::Ended;
    };
    for (E2eClient *member : {m_admin.get(), m_bob.get(), m_bobSecond.get()})
        EXPECT_TRUE(member->waitForEvent<CallEndedEvent>(endedByBob)) << member->describeReceived();
    settle();
    EXPECT_EQ(countOf<CallEndedEvent>(*m_alice), 0);

    SCOPED_TRACE("alice cannot ring the room from outside");
    const StartCallRequest foreignCall(m_alice->nextRequestId(), m_room, FlatSet<qint64>{adminId, bobId});
    m_alice->send(foreignCall);
    settle();
    EXPECT_EQ(countOf<IncomingCallEvent>(*m_bob), 1);
    EXPECT_EQ(countOf<IncomingCallEvent>(*m_admin), 0);
}

TEST_F(E2eCallsTest, NudgesAndTypingNoticesReachOnlyTheRoom)
{
    const qint64 adminId = m_admin->userId();
    const qint64 bobId = m_bob->userId();
    const auto nudged = m_admin->call<SendNudgeResponse>(
        SendNudgeRequest(m_admin->nextRequestId(), m_room, FlatSet<qint64>{bobId, m_alice->userId()}));
    ASSERT_TRUE(nudged);
    EXPECT_EQ(nudged->error().errorCode(), 0) << nudged->error().errorText().toStdString();
    for (E2eClient *bobSession : {m_bob.get(), m_bobSecond.get()}) {
        EXPECT_TRUE(bobSession->waitForEvent<NudgeEvent>([&](const NudgeEvent &event) {
            return event.roomId() == m_room && event.senderUserId() == adminId;
        })) << bobSession->describeReceived();
    }

    // bob types on his first desktop: the room's other sessions see it, his own does not hear its echo.
    m_bob->send(TypingStateBroadcast(bobId, m_room, true, 0, 0));
    const auto bobTyping = [&](const TypingStateBroadcast &notice) {
        return notice.roomId() == m_room && notice.userId() == bobId && notice.isTyping();
    };
    EXPECT_TRUE(m_admin->waitForEvent<TypingStateBroadcast>(bobTyping)) << m_admin->describeReceived();
    EXPECT_TRUE(m_bobSecond->waitForEvent<TypingStateBroadcast>(bobTyping)) << m_bobSecond->describeReceived();

    SCOPED_TRACE("refused: typing in the administrator's name, and typing into a room of others");
    m_bob->send(TypingStateBroadcast(adminId, m_room, true, 0, 0));
    m_alice->send(TypingStateBroadcast(m_alice->userId(), m_room, true, 0, 0));
    settle();
    EXPECT_FALSE(m_bob->serverErrors().isEmpty()) << m_bob->describeReceived();
    EXPECT_FALSE(m_alice->serverErrors().isEmpty()) << m_alice->describeReceived();
    EXPECT_EQ(countOf<TypingStateBroadcast>(*m_admin), 1) << m_admin->describeReceived();
    EXPECT_EQ(countOf<TypingStateBroadcast>(*m_bob), 0) << m_bob->describeReceived();
    EXPECT_EQ(countOf<NudgeEvent>(*m_alice), 0);
    EXPECT_EQ(countOf<TypingStateBroadcast>(*m_alice), 0);
}

TEST_F(E2eCallsTest, RemoteInputComesOnlyFromTheGrantedMasterInTheRoom)
{
    const qint64 adminId = m_admin->userId();
    const qint64 bobId = m_bob->userId();
    const qint64 aliceId = m_alice->userId();
    // bob shares his screen and lets the administrator and alice steer; alice is no member, so her grant is dropped.
    const auto granted = m_bob->call<SetRemoteControlEnabledResponse>(
        SetRemoteControlEnabledRequest(m_bob->nextRequestId(), m_room, FlatSet<qint64>{adminId, aliceId}));
    ASSERT_TRUE(granted);
    ASSERT_EQ(granted->error().errorCode(), 0) << granted->error().errorText().toStdString();
    m_alice->send(RemoteUserInputEvent(m_room, aliceId, bobId, QByteArrayLiteral("type secret")));
    settle();
    EXPECT_EQ(m_alice->serverErrors().size(), 1) << "input from outside the room was not refused";
    // Once she is a member, her dropped grant stays dropped.
    const auto added = m_admin->call<AddUserToPublicRoomResponse>(
        AddUserToPublicRoomRequest(m_admin->nextRequestId(), aliceId, m_room));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->error().errorCode(), 0);

    m_admin->send(RemoteUserInputEvent(m_room, adminId, bobId, QByteArrayLiteral("click 10 20")));
    EXPECT_TRUE(m_bob->waitForEvent<RemoteUserInputEvent>([&](const RemoteUserInputEvent &event) {
        return event.masterUserId() == adminId && event.eventData() == QByteArrayLiteral("click 10 20");
    })) << m_bob->describeReceived();

    const struct {
        const char *label;
        qint64 masterUserId;
        bool refused;
    } others[] = {
        {"alice in the administrator's name", adminId, true},
        {"alice in her own name, without a grant", aliceId, false},
    };
    for (const auto &c : others) {
        SCOPED_TRACE(c.label);
        const qsizetype errorsBefore = m_alice->serverErrors().size();
        m_alice->send(RemoteUserInputEvent(m_room, c.masterUserId, bobId, QByteArrayLiteral("type secret")));
        settle();
        EXPECT_EQ(m_alice->serverErrors().size() > errorsBefore, c.refused) << m_alice->describeReceived();
    }
    for (E2eClient *bobSession : {m_bob.get(), m_bobSecond.get()}) {
        EXPECT_EQ(countOf<RemoteUserInputEvent>(*bobSession,
                                                [](const RemoteUserInputEvent &event) {
                                                    return event.eventData() == QByteArrayLiteral("type secret");
                                                }),
                  0)
            << bobSession->describeReceived();
    }
    // The grant is the sharing session's own: bob's other desktop was never steered.
    EXPECT_EQ(countOf<RemoteUserInputEvent>(*m_bobSecond), 0);
}

TEST_F(E2eCallsTest, APingIsAnsweredBeforeLogin)
{
    const auto client = connectClient();
    const qint64 sent = QDateTime::currentMSecsSinceEpoch();
    const auto pong = client->call<TcpPingResponse>(TcpPingRequest(client->nextRequestId(), sent, 12));
    ASSERT_TRUE(pong) << client->describeReceived();
    EXPECT_EQ(pong->clientTimestampUtcInMillis(), sent);
    EXPECT_GE(pong->serverTimestampUtcInMillis(), sent);
    EXPECT_LE(pong->serverTimestampUtcInMillis(), QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(client->isConnected());
}

TEST_F(E2eCallsTest, APingBehindADamagedFrameIsAnsweredWithoutFurtherBytes)
{
    const auto client = connectClient();
    const quint32 damagedId = client->nextRequestId();
    const quint32 pingId = client->nextRequestId();
    const qint64 sent = QDateTime::currentMSecsSinceEpoch();
    QByteArray damaged = DataFrame(TcpPingRequest(damagedId, sent, 12).toByteArray(false)).toByteArray();
    damaged[DataFrame::HeaderSize] = char(damaged[DataFrame::HeaderSize] + 1); // its checksum no longer fits
    const QByteArray ping = DataFrame(TcpPingRequest(pingId, sent, 12).toByteArray(false)).toByteArray();
    // One write, and nothing after it: the server must not wait for more bytes to read the ping.
    client->sendRaw(damaged + ping);
    const auto pong = client->waitForEvent<TcpPingResponse>();
    ASSERT_TRUE(pong) << client->describeReceived();
    EXPECT_EQ(pong->requestId(), pingId);
    EXPECT_TRUE(client->received<TcpPingResponse>([&](const TcpPingResponse &response) {
                          return response.requestId() == damagedId;
                      }).isEmpty());
    EXPECT_TRUE(client->isConnected());
}

} // namespace
