/*
 * Exercises the requests around a call: starting, accepting and ending it, nudging, intercom
 * summaries and VoIP tokens. The tests set up sessions, with a connection through
 * listeningClient() or without one through createSession(), send a request under one of them, then
 * check the response and what other sessions received. Events collected by eventsOf() add up over
 * a test, so an expected count is a total and not the number since the last look. The room m_talk
 * has ann, bob and cid as members; dan stands outside it and serves as the counterexample.
 */
#include "call_handler_fixture.h"

#include "accept_call_request.h"
#include "call_accepted_event.h"
#include "call_ended_event.h"
#include "end_call_request.h"
#include "incoming_call_event.h"
#include "intercom_summary_manager.h"
#include "log_capture.h"
#include "nudge_event.h"
#include "push_notification_sender.h"
#include "send_nudge_request.h"
#include "set_user_intercom_summary_request.h"
#include "set_voip_device_token_request.h"
#include "start_call_request.h"
#include "start_call_response.h"
#include "user_intercom_summaries_request.h"
#include "user_intercom_summaries_response.h"
#include "user_intercom_summary_changed_event.h"
#include "user_session.h"

using namespace client_server_protocol;

namespace {

// Adds two small helpers to the shared call fixture. Clients, sessions, users and rooms come from
// the base.
class CallRequestHandlersTest : public CallHandlerFixture
{
protected:
    // The rooms the session listens in, as a client in a call sets them.
    void joinCall(UserSession *session, qint64 roomId)
    {
        // The sets stand in the order listen, talk, watch, stream. Being in a call here means
        // listening and talking in the room, with no video either way. This writes to the session
        // directly, so no request handler filters the rooms.
        session->setUserIntercomSummary(UserIntercomSummary(session->userId(), {roomId}, {roomId}, {}, {}));
    }

    // Keeps order and repeats, so one comparison checks both who called and how often: two rings
    // by ann give {ann, ann}.
    static QList<qint64> callersOf(const QList<IncomingCallEvent> &events)
    {
        QList<qint64> callers;
        for (const IncomingCallEvent &event : events)
            callers.append(event.callerUserId());
        return callers;
    }
};

// Who rings depends on three things: being listed in the request, being a member of the room, and
// having no session in the call yet. The sessions below cover each of them.
TEST_F(CallRequestHandlersTest, AStartedCallRingsEverySessionOfTheMembersNotYetInIt)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bobDesk = listeningClient(m_bob);
    const LoggedInClient bobLaptop = listeningClient(m_bob, ClientType::MacOS);
    const LoggedInClient cidDesk = listeningClient(m_cid);
    const LoggedInClient cidPhone = listeningClient(m_cid, ClientType::iOS);
    const LoggedInClient dan = listeningClient(m_dan);
    // cid is in the call already on the phone: none of cid's sessions rings again.
    joinCall(cidPhone.session, m_talk);

    // The list is deliberately untidy: bob stands in it twice, the caller names herself, dan is no
    // member and 999 is no user created here. None of this may cause an error or a second ring.
    const auto response = answer<StartCallResponse>(
        ann, StartCallRequest(17, m_talk, FlatSet<qint64>({m_bob, m_bob, m_cid, m_dan, m_ann, 999})));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 17u);
    EXPECT_TRUE(response->startCallErrors().isEmpty());

    // Ann's two sessions ring as well, because she listed herself and is not in the call yet.
    // Bob's two get one event each although he was named twice.
    for (const Client *rung : {&bobDesk, &bobLaptop, &ann, &annPhone}) {
        const auto events = eventsOf<IncomingCallEvent>(*rung);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).callerUserId(), m_ann);
    }
    // dan is not a member of the room: a call there is none of his business.
    for (const Client *quiet : {&cidDesk, &cidPhone, &dan})
        EXPECT_TRUE(eventsOf<IncomingCallEvent>(*quiet).isEmpty());

    // Once in the call, the caller's own sessions are not rung by the next start.
    joinCall(ann.session, m_talk);
    // Ann's desk session is now in the call, which silences her phone too. The phone's total
    // therefore stays at the one ring from request 17, while bob's desk goes from one to two.
    ASSERT_NE(answer<StartCallResponse>(ann, StartCallRequest(18, m_talk, FlatSet<qint64>({m_ann, m_bob}))), nullptr);
    EXPECT_EQ(callersOf(eventsOf<IncomingCallEvent>(annPhone)), QList<qint64>({m_ann}));
    EXPECT_EQ(callersOf(eventsOf<IncomingCallEvent>(bobDesk)), QList<qint64>({m_ann, m_ann}));
}

// A session without a connection is rung by push when it has a token for it: the device token of an Android
// client, the VoIP token of any other.
TEST_F(CallRequestHandlersTest, SessionsWithoutConnectionAreRungByPush)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bobDesk = listeningClient(m_bob);
    // createSession() gives a session without a connection, so a push is the only way to reach it.
    // Bob gets three of these: one with a VoIP token, an Android one with a device token, and an
    // iOS one whose device token does not serve for ringing.
    UserSession *bobPhone = createSession(m_bob, ClientType::iOS);
    bobPhone->setVoIpDeviceToken(QStringLiteral("voip-token"));
    createSession(m_bob, ClientType::Android, QStringLiteral("device-token"));
    createSession(m_bob, ClientType::iOS, QStringLiteral("device-token-without-voip"));
    UserSession *cidPhone = createSession(m_cid, ClientType::iOS);
    cidPhone->setVoIpDeviceToken(QStringLiteral("voip-token"));
    // Dan could be pushed to, but he is not in the room, so his number must not turn up in any
    // result below.
    createSession(m_dan, ClientType::iOS)->setVoIpDeviceToken(QStringLiteral("voip-token"));

    // Starts a call and returns the user ids that were pushed to, one entry per push. The pushes
    // are read from the log, so this depends on the wording of the log line.
    const auto ring = [&](quint32 requestId) {
        // Made anew for each ring, so a result holds the pushes of that one request only. The
        // level has to reach down to debug for the lines to be caught.
        LogCapture log(QtDebugMsg);
        EXPECT_NE(answer<StartCallResponse>(ann, StartCallRequest(requestId, m_talk, {m_bob, m_cid, m_dan})), nullptr);
        QStringList pushed;
        for (const QString &line : log.messages()) {
            // Split at spaces, the line has "Sent" as field 0 and "user" as field 5, so field 6 is
            // the user id. A change to the log text has to be followed here in both the prefix and
            // the index.
            if (line.startsWith(QStringLiteral("Sent VoIP push notification to user ")))
                pushed.append(line.section(QLatin1Char(' '), 6, 6));
        }
        return pushed;
    };
    const QString bob = QString::number(m_bob);
    const QString cid = QString::number(m_cid);
    // Two pushes for bob, from the iOS session with the VoIP token and the Android one, and one
    // for cid. The order of the list is compared too.
    EXPECT_EQ(ring(1), QStringList({bob, bob, cid}));
    // The desk has a connection and gets the event on it, so it adds no third push for bob.
    EXPECT_EQ(eventsOf<IncomingCallEvent>(bobDesk).size(), 1);

    // A cleared token is no longer pushed.
    const auto cleared =
        answer<SetVoIPDeviceTokenResponse>(m_cid, cidPhone->userSessionId(), SetVoIPDeviceTokenRequest(2, QString()));
    // Cid's phone has no connection, so the request above is made with the user id and session id
    // in place of a logged-in client.
    ASSERT_NE(cleared, nullptr);
    // An empty token counts as none: cid drops out, while bob's two pushes stay.
    EXPECT_EQ(ring(3), QStringList({bob, bob}));

    // Sessions that are ending (their user's suspension, say) ring neither on a connection nor by push: the desk,
    // whose connection no longer counts, is not pushed in its place.
    bobDesk.session->setVoIpDeviceToken(QStringLiteral("desk-voip-token"));
    // The desk was given a VoIP token just before this. Without one, its missing push would prove
    // nothing about the ending state.
    bobDesk.session->markEnding();
    bobPhone->markEnding();
    // Of bob's sessions only the Android one is left: the desk and the phone are ending, and the
    // third has no VoIP token.
    EXPECT_EQ(ring(4), QStringList({bob}));
}

// The user exists and is a member of the room, but the session id matches none of the sessions.
// The request is still answered without errors, yet it has no effect on the others.
TEST_F(CallRequestHandlersTest, ARequesterWithoutSessionRingsNobody)
{
    const LoggedInClient bob = listeningClient(m_bob);
    const auto response =
        answer<StartCallResponse>(m_ann, QByteArray(32, 'x'), StartCallRequest(3, m_talk, FlatSet<qint64>({m_bob})));
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->startCallErrors().isEmpty());
    // Bob is listed, connected and not in the call, so he would ring if the request had come from
    // a real session.
    EXPECT_TRUE(eventsOf<IncomingCallEvent>(bob).isEmpty());
}

TEST_F(CallRequestHandlersTest, AnAcceptedCallIsToldToTheInitiatorOnly)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient bobPhone = listeningClient(m_bob, ClientType::iOS);

    // The request names the room and the initiator. The accepter is not in it and is taken from
    // the user who sends it.
    const auto response = answer<AcceptCallResponse>(bob, AcceptCallRequest(5, m_talk, m_ann));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 5u);
    EXPECT_EQ(response->error().errorCode(), 0);
    // The initiator hears of it on each session, so that a phone still showing the call learns of
    // the answer as well as the desk.
    for (const Client *initiator : {&ann, &annPhone}) {
        const auto events = eventsOf<CallAcceptedEvent>(*initiator);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).callAccepterUserId(), m_bob);
        EXPECT_EQ(events.at(0).callInitiatorUserId(), m_ann);
    }
    // The accepter's other session gets no such event, although bob is a member of the room.
    EXPECT_TRUE(eventsOf<CallAcceptedEvent>(bobPhone).isEmpty());

    // An initiator without sessions: nothing to tell, and still no error.
    const auto alone = answer<AcceptCallResponse>(bob, AcceptCallRequest(6, m_talk, m_cid));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->error().errorCode(), 0);
}

TEST_F(CallRequestHandlersTest, AnEndedCallIsToldToEveryMemberAndOnlyAMemberMayEndIt)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);

    // Bob declines a call that ann started, so the ender and the initiator are two different users
    // and a mix-up of the two ids in the event would show.
    const auto response =
        answer<EndCallResponse>(bob, EndCallRequest(9, m_talk, m_ann, CallEndReason::IncomingCallDeclined));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0);
    // Unlike an accepted call, an ended one is told to the whole room, the session that ended it
    // included.
    for (const Client *member : {&ann, &annPhone, &bob}) {
        const auto events = eventsOf<CallEndedEvent>(*member);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).callEnderUserId(), m_bob);
        EXPECT_EQ(events.at(0).callEndReason(), CallEndReason(CallEndReason::IncomingCallDeclined));
        EXPECT_EQ(events.at(0).callInitiatorUserId(), m_ann);
    }
    EXPECT_TRUE(eventsOf<CallEndedEvent>(dan).isEmpty());

    // dan is not in the room: he may not hang up its call, and to him the room is missing.
    const auto refused = dispatched<EndCallResponse>(dan, EndCallRequest(10, m_talk, m_ann, CallEndReason::Ended));
    ASSERT_NE(refused, nullptr);
    // The refusal is an ordinary answer with code 1, and its text does not let dan tell a room he
    // is not in from one that does not exist.
    EXPECT_EQ(refused->error().errorCode(), 1);
    EXPECT_EQ(refused->error().errorText(),
              QStringLiteral("Permission denied: Room not found by roomId=%1.").arg(m_talk));
    // Still the one event from bob's request: the refused one reached nobody.
    EXPECT_EQ(eventsOf<CallEndedEvent>(ann).size(), 1);
}

TEST_F(CallRequestHandlersTest, ANudgeReachesTheListedMembersOnly)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient bobPhone = listeningClient(m_bob, ClientType::Android);
    const LoggedInClient cid = listeningClient(m_cid);
    const LoggedInClient dan = listeningClient(m_dan);

    // Through the processor: the nudge permission of the room is checked first.
    const auto response = call<SendNudgeResponse>(ann, SendNudgeRequest(4, m_talk, FlatSet<qint64>({m_bob, m_dan})));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0);
    // Both of bob's sessions get the nudge, since it is addressed to the user and not to one
    // device.
    for (const Client *nudged : {&bob, &bobPhone}) {
        const auto events = eventsOf<NudgeEvent>(*nudged);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).senderUserId(), m_ann);
    }
    // Three different reasons to stay quiet: ann is the sender and not listed, cid is a member but
    // not listed, dan is listed but not a member.
    for (const Client *quiet : {&ann, &cid, &dan})
        EXPECT_TRUE(eventsOf<NudgeEvent>(*quiet).isEmpty());
}

// Records whom nudges are pushed to.
class NudgePushRecorder : public PushNotificationSender
{
public:
    NudgePushRecorder() : PushNotificationSender(nullptr) {}
    void sendTextMessagePushNotification(const TextMessage &, const PushNotificationRecipient &) override {}
    void sendNudgePushNotification(qint64, qint64, const PushNotificationRecipient &recipient) override
    {
        // One entry per push, not per user: two pushed sessions of the same user would give his id
        // twice. The test below relies on this to notice a push to the ending session.
        m_nudged.append(recipient.recipientUserId());
    }
    void sendVoIPPushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendTestPushNotification(const PushNotificationRecipient &) override {}

    QList<qint64> m_nudged;
};

TEST_F(CallRequestHandlersTest, ANudgeIsPushedToTheListedMembersPhonesButNotToAnEndingSession)
{
    // The raw pointer is kept to read the record after the request, so the sender has to stay
    // installed until then.
    auto *sender = new NudgePushRecorder;
    server()->setPushNotificationSender(sender);
    const LoggedInClient ann = listeningClient(m_ann);
    createSession(m_bob, ClientType::Android, QStringLiteral("bob-phone"));
    createSession(m_cid, ClientType::Android, QStringLiteral("cid-phone"));
    // The tablet has a device token like the phone, so its ending state is the only thing that may
    // keep the push away.
    UserSession *ending = createSession(m_bob, ClientType::iOS, QStringLiteral("bob-tablet"));
    ending->markEnding();

    ASSERT_NE(call<SendNudgeResponse>(ann, SendNudgeRequest(5, m_talk, FlatSet<qint64>({m_bob}))), nullptr);
    // Exactly one entry: bob's phone. A second one would mean the tablet was pushed to, and cid
    // was not listed.
    EXPECT_EQ(sender->m_nudged, QList<qint64>{m_bob});
}

TEST_F(CallRequestHandlersTest, AnIntercomSummaryKeepsOnlyThePermittedRoomsAndIsAnnouncedWhenItChanges)
{
    // In "mute" ann may listen but not talk.
    const qint64 mute = insertRoomWith(RoomPermissions::Builder().canIntercomTalk(PermissionState::Denied).build());
    addMember(m_ann, mute);
    addMember(m_bob, mute);
    finishTurn();
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);
    // The phone is in the talk room before the desk sets anything, so what the others are told
    // about ann is a merge of two sessions.
    annPhone.session->setUserIntercomSummary(UserIntercomSummary(m_ann, {m_talk}, {m_talk}, {}, {}));
    eventsOf<UserIntercomSummaryChangedEvent>(bob);

    // Sends a summary from ann's desk session and expects success even when rooms are filtered out
    // of it: dropping a room is not an error.
    const auto set = [&](quint32 requestId, const FlatSet<qint64> &listen, const FlatSet<qint64> &talk,
                         const FlatSet<qint64> &watch, const FlatSet<qint64> &stream) {
        const auto response = answer<SetUserIntercomSummaryResponse>(
            ann, SetUserIntercomSummaryRequest(requestId, listen, talk, watch, stream));
        EXPECT_NE(response, nullptr);
        EXPECT_EQ(response ? response->error().errorCode() : -1, 0);
    };
    // Rooms outside the user's rooms go too.
    set(1, {mute, m_other}, {mute, m_talk}, {m_talk}, {m_talk, 424242});
    // Listening loses m_other, which is not among ann's rooms. Talking loses mute, where it is
    // denied. Streaming loses 424242, which is no room of hers either. The session stores only
    // what is left.
    EXPECT_EQ(ann.session->userIntercomSummary(), UserIntercomSummary(m_ann, {mute}, {m_talk}, {m_talk}, {m_talk}));
    // The union over ann's sessions: the desk listens in mute and the phone in talk, so the
    // listening set holds both. The other sets come out as the desk has them.
    const UserIntercomSummary merged(m_ann, {m_talk, mute}, {m_talk}, {m_talk}, {m_talk});
    for (const Client *mate : {&ann, &bob}) {
        const auto events = eventsOf<UserIntercomSummaryChangedEvent>(*mate);
        // Only the last event is compared, so it does not matter how many earlier changes were
        // announced.
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.constLast().userIntercomSummary(), merged);
    }
    EXPECT_TRUE(eventsOf<UserIntercomSummaryChangedEvent>(dan).isEmpty());

    // The same summary again changes nothing and announces nothing.
    const qsizetype announced = eventsOf<UserIntercomSummaryChangedEvent>(bob).size();
    set(2, {mute}, {m_talk}, {m_talk}, {m_talk});
    // This request equals the summary as it was stored after filtering, not as it was first asked
    // for.
    EXPECT_EQ(eventsOf<UserIntercomSummaryChangedEvent>(bob).size(), announced);

    // Emptied, the session leaves; the user's phone is still in the call.
    set(3, {}, {}, {}, {});
    const auto events = eventsOf<UserIntercomSummaryChangedEvent>(bob);
    ASSERT_EQ(events.size(), announced + 1);
    // With the desk empty, the merged summary falls back to exactly what the phone was given at
    // the start.
    EXPECT_EQ(events.constLast().userIntercomSummary(), UserIntercomSummary(m_ann, {m_talk}, {m_talk}, {}, {}));

    // Without a session nothing is stored, and the answer is the same.
    const auto orphan = answer<SetUserIntercomSummaryResponse>(m_bob, QByteArray(32, 'x'),
                                                               SetUserIntercomSummaryRequest(4, {m_talk}, {}, {}, {}));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->error().errorCode(), 0);
    // Bob has a real session, but the request came under another session id, so it must not spill
    // over into this one.
    EXPECT_EQ(bob.session->userIntercomSummary().roomIdsToReceiveAudioFrom().size(), 0);
}

TEST_F(CallRequestHandlersTest, TheSummariesListEveryRoomMateOnlineOrNot)
{
    const LoggedInClient ann = listeningClient(m_ann);
    ann.session->setUserIntercomSummary(UserIntercomSummary(m_ann, {m_talk}, {}, {}, {}));
    // A user in no room, created without a session, for the empty case at the end.
    const qint64 loner = insertUser(QStringLiteral("loner")).userId();
    finishTurn();

    const auto response = answer<UserIntercomSummariesResponse>(ann, UserIntercomSummariesRequest(7));
    ASSERT_NE(response, nullptr);
    // Ann herself is in the list with her current rooms. Bob and cid have no session and appear
    // with empty sets, and dan is left out because he shares no room with her.
    EXPECT_EQ(response->userIntercomSummaries(),
              QList<UserIntercomSummary>({UserIntercomSummary(m_ann, {m_talk}, {}, {}, {}),
                                          UserIntercomSummary(m_bob, {}, {}, {}, {}),
                                          UserIntercomSummary(m_cid, {}, {}, {}, {})}));

    const auto none =
        answer<UserIntercomSummariesResponse>(loner, QByteArray(32, 'l'), UserIntercomSummariesRequest(8));
    ASSERT_NE(none, nullptr);
    // Without a room there are no room mates, and the user does not get an entry of his own
    // either.
    EXPECT_TRUE(none->userIntercomSummaries().isEmpty());
}

TEST_F(CallRequestHandlersTest, TheVoipTokenBelongsToTheSession)
{
    const LoggedInClient phone = listeningClient(m_bob, ClientType::iOS);
    const LoggedInClient desk = listeningClient(m_bob);
    // Sets the token and then clears it with an empty one, so the second round also shows that the
    // first value does not linger.
    for (const QString &token : {QStringLiteral("voip-token"), QString()}) {
        const auto response = answer<SetVoIPDeviceTokenResponse>(phone, SetVoIPDeviceTokenRequest(2, token));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
        EXPECT_EQ(phone.session->voIpDeviceToken(), token);
        // For an iOS session the token used for ringing is the VoIP token itself, so clearing it
        // leaves nothing to push to.
        EXPECT_EQ(phone.session->deviceTokenForVoIpPush(), token);
        // The desk belongs to the same user, but a token is tied to the device that reported it.
        EXPECT_TRUE(desk.session->voIpDeviceToken().isEmpty());
    }
}

} // namespace
