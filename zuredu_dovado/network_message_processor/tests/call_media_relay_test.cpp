#include "call_handler_fixture.h"

#include "attachment_checksum_calculation_progress_broadcast.h"
#include "attachment_dao.h"
#include "camera_snapshot_broadcast.h"
#include "commit_gate.h"
#include "key_frame_for_screen_sharing_required_event.h"
#include "key_frame_for_screen_sharing_required_request.h"
#include "log_capture.h"
#include "notify_screen_sharing_finished_command.h"
#include "remote_control_access_keeper.h"
#include "remote_control_enabled_event.h"
#include "remote_user_input_event.h"
#include "screen_sharing_finished_event.h"
#include "screen_video_frame_event.h"
#include "send_screen_video_frame_request.h"
#include "server_property_engine.h"
#include "server_push_notification_options.h"
#include "set_remote_control_enabled_request.h"
#include "svc_video_frame_event.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "svc_video_quality_manager.h"
#include "tcp_connection.h"
#include "transmit_svc_video_frame_request.h"
#include "transmit_svc_video_frame_response.h"
#include "transmit_video_frame_request.h"
#include "transmit_video_frame_response.h"
#include "typing_state_broadcast.h"
#include "udp_crypt_key_changed_event.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_to_room_relation_engine.h"
#include "video_frame_event.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

using namespace client_server_protocol;

namespace {

class CallMediaRelayTest : public CallHandlerFixture
{
protected:
    static void setCamera(UserSession *session, const FlatSet<qint64> &watch, const FlatSet<qint64> &stream)
    {
        session->setUserIntercomSummary(UserIntercomSummary(session->userId(), {}, {}, watch, stream));
    }

    static SvcVideoFrame svcFrame(int sequenceNumber)
    {
        QList<SvcVideoFrameLayer> layers;
        for (int layer = 1; layer <= 3; ++layer)
            layers.append(SvcVideoFrameLayer(QSize(160 * layer, 90 * layer), layer, QByteArray(layer * 10, 'v')));
        return SvcVideoFrame(sequenceNumber, sequenceNumber == 1, layers, QSize(480, 270));
    }

    static TesmarVideoFrame videoFrame()
    {
        return TesmarVideoFrame(VideoCodingFormat::VP9, QByteArray("frame bytes"), 2, true, 33, 1000, 990,
                                QSize(1, 90000), QByteArray("aux"));
    }
};

// Who sees a camera: the members of the rooms the sender streams to who watch one of them, on every connection.
TEST_F(CallMediaRelayTest, CameraFramesReachTheCurrentMembersThatWatchTheStreamedRooms)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const Client bobSecondWindow = connectToSession(bob.session);
    bobSecondWindow.connection->setClientProtocolVersion(kClientProtocolVersion);
    const LoggedInClient cid = listeningClient(m_cid);
    const LoggedInClient dan = listeningClient(m_dan);
    setCamera(ann.session, {m_talk}, {m_talk});
    setCamera(annPhone.session, {m_talk}, {});
    setCamera(bob.session, {m_talk}, {});
    // cid watches only another room; dan watches the streamed room without being in it.
    setCamera(cid.session, {m_other}, {});
    setCamera(dan.session, {m_talk}, {});

    const TransmitVideoFrameRequest request(11, videoFrame());
    const QByteArray expected = VideoFrameEvent(m_ann, videoFrame()).toArgs().toByteArray();
    auto send = [&] {
        const auto response = answer<TransmitVideoFrameResponse>(ann, request);
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->requestId(), 11u);
    };
    send();
    for (const Client *watcher : QList<const Client *>{&annPhone, &bob, &bobSecondWindow}) {
        const auto events = eventsOf<VideoFrameEvent>(*watcher);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).toArgs().toByteArray(), expected);
    }
    for (const Client *quiet : {&ann, &cid, &dan})
        EXPECT_TRUE(eventsOf<VideoFrameEvent>(*quiet).isEmpty());

    // With the echo on the sender's own session receives its frames too.
    ann.session->setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings(false, false, true));
    send();
    EXPECT_EQ(eventsOf<VideoFrameEvent>(ann).size(), 1);

    // bob leaves the room; his summary still names it, but he is no longer in it.
    EXPECT_FALSE(
        engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(m_bob, m_talk).isRefused());
    finishTurn();
    send();
    EXPECT_EQ(eventsOf<VideoFrameEvent>(bob).size(), 2);
    EXPECT_EQ(eventsOf<VideoFrameEvent>(annPhone).size(), 3);

    // Nor does a sender reach a room it has left.
    EXPECT_FALSE(
        engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(m_ann, m_talk).isRefused());
    finishTurn();
    send();
    EXPECT_EQ(eventsOf<VideoFrameEvent>(annPhone).size(), 3);
}

TEST_F(CallMediaRelayTest, ScalableFramesAreCountedPerReceiverAndStopWhenItFallsBehind)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient bobPhone = listeningClient(m_bob, ClientType::iOS);
    setCamera(ann.session, {}, {m_talk});
    setCamera(bob.session, {m_talk}, {});
    setCamera(bobPhone.session, {m_talk}, {});

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto response = answer<TransmitSvcVideoFrameResponse>(ann, TransmitSvcVideoFrameRequest(3, svcFrame(1)));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 3u);
    EXPECT_GE(response->serverUtcTimestampInMillis(), before);
    EXPECT_LE(response->serverUtcTimestampInMillis(), QDateTime::currentMSecsSinceEpoch());
    ASSERT_NE(answer<TransmitSvcVideoFrameResponse>(ann, TransmitSvcVideoFrameRequest(4, svcFrame(2))), nullptr);

    // Each session numbers its own events.
    for (const Client *receiver : {&bob, &bobPhone}) {
        const auto events = eventsOf<SvcVideoFrameEvent>(*receiver);
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events.at(0).svcVideoFrameEventId(), 1);
        EXPECT_EQ(events.at(1).svcVideoFrameEventId(), 2);
        EXPECT_EQ(events.at(1).senderUserId(), m_ann);
        EXPECT_EQ(events.at(1).svcVideoFrame().sequenceNumber(), 2);
        EXPECT_GE(events.at(1).svcVideoFrame().layers().size(), 1);
    }
    EXPECT_TRUE(eventsOf<SvcVideoFrameEvent>(ann).isEmpty());

    // The desk confirms each event as it comes, through the relay; the phone confirms none, and once 40 events
    // wait it skips frames while the desk goes on.
    SvcVideoQualityManager *desk = bob.session->svcVideoQualityManager();
    qint64 nextDeskEventId = 1;
    const auto confirmAtDesk = [&] {
        while (desk->pendingDeliveryCount() > 0) {
            ASSERT_TRUE(relay(
                bob, SvcVideoFrameEventConfirmationCommand(nextDeskEventId++, QDateTime::currentMSecsSinceEpoch())));
        }
    };
    confirmAtDesk();
    EXPECT_EQ(nextDeskEventId, 3);
    int sequenceNumber = 3;
    while (bobPhone.session->svcVideoQualityManager()->pendingDeliveryCount()
           < SvcVideoQualityManager::kMaxPendingDeliveries) {
        ASSERT_NE(
            answer<TransmitSvcVideoFrameResponse>(ann, TransmitSvcVideoFrameRequest(5, svcFrame(sequenceNumber++))),
            nullptr);
        confirmAtDesk();
    }
    const qsizetype phoneEvents = eventsOf<SvcVideoFrameEvent>(bobPhone).size();
    const qsizetype deskEvents = eventsOf<SvcVideoFrameEvent>(bob).size();
    ASSERT_NE(answer<TransmitSvcVideoFrameResponse>(ann, TransmitSvcVideoFrameRequest(6, svcFrame(sequenceNumber))),
              nullptr);
    EXPECT_EQ(eventsOf<SvcVideoFrameEvent>(bobPhone).size(), phoneEvents);
    EXPECT_EQ(eventsOf<SvcVideoFrameEvent>(bob).size(), deskEvents + 1);
}

// A session that is ending (its user's password or name changed, say) hears no frame of either kind from the
// change on, on any of its connections, and its quality bookkeeping counts none; nor does it hear a new UDP key. Its
// user's other sessions and the other watchers go on.
TEST_F(CallMediaRelayTest, AnEndingSessionHearsNoCameraFramesNorANewUdpKey)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    const Client bobSecondWindow = connectToSession(bob.session);
    bobSecondWindow.connection->setClientProtocolVersion(kClientProtocolVersion);
    const LoggedInClient bobPhone = listeningClient(m_bob, ClientType::iOS);
    const LoggedInClient cid = listeningClient(m_cid);
    setCamera(ann.session, {}, {m_talk});
    for (const LoggedInClient *watcher : {&bob, &bobPhone, &cid})
        setCamera(watcher->session, {m_talk}, {});
    const qsizetype keysBefore = eventsOf<UdpCryptKeyChangedEvent>(bob).size();
    const qsizetype phoneKeysBefore = eventsOf<UdpCryptKeyChangedEvent>(bobPhone).size();
    bob.session->markEnding();

    ASSERT_NE(answer<TransmitVideoFrameResponse>(ann, TransmitVideoFrameRequest(1, videoFrame())), nullptr);
    ASSERT_NE(answer<TransmitSvcVideoFrameResponse>(ann, TransmitSvcVideoFrameRequest(2, svcFrame(1))), nullptr);
    bob.session->renewUdpCryptKey();
    bobPhone.session->renewUdpCryptKey();
    for (const Client *ending : {static_cast<const Client *>(&bob), &bobSecondWindow}) {
        EXPECT_TRUE(eventsOf<VideoFrameEvent>(*ending).isEmpty());
        EXPECT_TRUE(eventsOf<SvcVideoFrameEvent>(*ending).isEmpty());
    }
    EXPECT_EQ(eventsOf<UdpCryptKeyChangedEvent>(bob).size(), keysBefore);
    EXPECT_EQ(bob.session->svcVideoQualityManager()->pendingDeliveryCount(), 0);
    for (const Client *watcher : {static_cast<const Client *>(&bobPhone), static_cast<const Client *>(&cid)}) {
        EXPECT_EQ(eventsOf<VideoFrameEvent>(*watcher).size(), 1);
        EXPECT_EQ(eventsOf<SvcVideoFrameEvent>(*watcher).size(), 1);
    }
    EXPECT_EQ(eventsOf<UdpCryptKeyChangedEvent>(bobPhone).size(), phoneKeysBefore + 1);
}

// A session whose ending is lifted serves again with the UDP key it holds then, which its connections must know: a
// key drawn while the mark stood (a login binding its connection in the turn, the hourly renewal) reached none of
// them. The mark goes when the change's turn rolls back, and when a new push project keeps an Android session that
// a login reached in the same turn.
TEST_F(CallMediaRelayTest, ASessionWhoseEndingIsLiftedHasItsConnectionsLearnTheKeyDrawnMeanwhile)
{
    const struct {
        const char *name;
        // Marks the session ending in the open turn; the connection is not yet bound then.
        std::function<void(UserSession *)> end;
        // Settles the turn so that the mark goes.
        std::function<void()> settle;
    } cases[] = {
        {"the logout's turn rolls back",
         [this](UserSession *session) { server()->userSessionPool()->endUserSessionOnRequest(session); },
         [] { CommitGate::rollBack(); }},
        {"a new push project keeps the session a login reached",
         [this](UserSession *) {
             engine()->serverPropertyEngine()->setServerPushNotificationOptions(ServerPushNotificationOptions(
                 true, false, true, false,
                 CustomPushOptionsForAndroid(QStringLiteral("project"), QStringLiteral("app"), QStringLiteral("api"),
                                             QStringLiteral("kid"), QStringLiteral("key"), QStringLiteral("mail"),
                                             QStringLiteral("uri")),
                 CustomPushOptionsForIOS()));
         },
         [this] { finishTurn(); }},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointer<UserSession> session =
            createSession(m_bob, ClientType::Android, QStringLiteral("phone%1").arg(++row));
        const Client phone = connectClient();
        ASSERT_NE(phone.connection, nullptr);
        phone.connection->setClientProtocolVersion(kClientProtocolVersion);
        processEvents();

        insertUser(QStringLiteral("bystander%1").arg(row));
        ASSERT_TRUE(CommitGate::isHolding());
        c.end(session);
        ASSERT_TRUE(session->isEnding());
        // As a login that found the session earlier in the turn binds its connection and draws a new key.
        phone.connection->setUserSessionId(session->userSessionId());
        session->renewUdpCryptKey();
        c.settle();
        processEvents();

        ASSERT_FALSE(session.isNull());
        EXPECT_FALSE(session->isEnding());
        const QList<UdpCryptKeyChangedEvent> keys = eventsOf<UdpCryptKeyChangedEvent>(phone);
        EXPECT_EQ(keys.size(), 1);
        EXPECT_EQ(keys.isEmpty() ? QByteArray() : keys.last().udpCryptKey(), session->udpCryptKey())
            << "the connection heard " << keys.size() << " keys, none the one the session serves with";
    }

    // Ending for two reasons, the one of the turn rolled back: the other still ends it, and it hears no key.
    const QPointer<UserSession> twice = createSession(m_bob, ClientType::Android, QStringLiteral("phone-twice"));
    const Client phone = connectToSession(twice);
    ASSERT_NE(phone.connection, nullptr);
    phone.connection->setClientProtocolVersion(kClientProtocolVersion);
    const qsizetype keysBefore = eventsOf<UdpCryptKeyChangedEvent>(phone).size();
    // The mark of a change committed before, whose session has not yet gone.
    twice->markEnding();
    insertUser(QStringLiteral("bystander-twice"));
    server()->userSessionPool()->endUserSessionOnRequest(twice);
    twice->renewUdpCryptKey();
    CommitGate::rollBack();
    processEvents();
    ASSERT_FALSE(twice.isNull());
    EXPECT_TRUE(twice->isEnding());
    EXPECT_EQ(eventsOf<UdpCryptKeyChangedEvent>(phone).size(), keysBefore);
}

TEST_F(CallMediaRelayTest, FramesWithoutASenderSessionAreStillAnswered)
{
    const auto svc =
        answer<TransmitSvcVideoFrameResponse>(m_ann, QByteArray(32, 'x'), TransmitSvcVideoFrameRequest(1, svcFrame(1)));
    ASSERT_NE(svc, nullptr);
    EXPECT_GT(svc->serverUtcTimestampInMillis(), 0);
    const auto single =
        answer<TransmitVideoFrameResponse>(m_ann, QByteArray(32, 'x'), TransmitVideoFrameRequest(2, videoFrame()));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->requestId(), 2u);
}

TEST_F(CallMediaRelayTest, ScreenFramesReachEverySessionInTheRoomAndThePublisherOnlyWithEcho)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient bobPhone = listeningClient(m_bob, ClientType::iOS);
    const LoggedInClient dan = listeningClient(m_dan);

    const QByteArray frame("screen frame bytes");
    auto send = [&] {
        const auto response = answer<SendScreenVideoFrameResponse>(ann, SendScreenVideoFrameRequest(8, m_talk, frame));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
    };
    send();
    for (const Client *viewer : {&annPhone, &bob, &bobPhone}) {
        const auto events = eventsOf<ScreenVideoFrameEvent>(*viewer);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).screenPublisherUserId(), m_ann);
        EXPECT_EQ(events.at(0).screenVideoFrameData(), frame);
    }
    EXPECT_TRUE(eventsOf<ScreenVideoFrameEvent>(ann).isEmpty());
    EXPECT_TRUE(eventsOf<ScreenVideoFrameEvent>(dan).isEmpty());

    ann.session->setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings(false, true, false));
    send();
    EXPECT_EQ(eventsOf<ScreenVideoFrameEvent>(ann).size(), 1);
    EXPECT_EQ(eventsOf<ScreenVideoFrameEvent>(bob).size(), 2);

    // The end of the share: the room is told, the publisher's session again only with its echo on.
    EXPECT_TRUE(relay(ann, NotifyScreenSharingFinishedCommand(m_talk)));
    ann.session->setUserSessionDiagnosticSettings(UserSessionDiagnosticSettings());
    EXPECT_TRUE(relay(ann, NotifyScreenSharingFinishedCommand(m_talk)));
    EXPECT_EQ(eventsOf<ScreenSharingFinishedEvent>(ann).size(), 1);
    for (const Client *viewer : {&annPhone, &bob, &bobPhone}) {
        const auto events = eventsOf<ScreenSharingFinishedEvent>(*viewer);
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events.at(0).roomId(), m_talk);
        EXPECT_EQ(events.at(0).screenPublisherUserId(), m_ann);
    }
    // Only a member tells a room that its screen share ended, and his refusal is logged once; the grants of his
    // session there (from the time he was a member) are withdrawn all the same.
    dan.session->remoteControlAccessKeeper()->setEnabledUserIds(m_talk, FlatSet<qint64>{m_ann});
    const LogCapture log(QtWarningMsg);
    EXPECT_TRUE(relay(dan, NotifyScreenSharingFinishedCommand(m_talk)));
    EXPECT_FALSE(dan.session->remoteControlAccessKeeper()->isRemoteControlEnabled(m_ann, m_talk));
    EXPECT_EQ(log.messages()
                  .filter(QStringLiteral("Permission denied, operation 'NotifyScreenSharingFinishedCommand'"))
                  .size(),
              1);
    ASSERT_TRUE(waitFor([&] { return !errorsOf(dan).isEmpty(); }));
    // dan is in no room of the share: to him the room is missing.
    EXPECT_EQ(errorsOf(dan),
              QStringList({QStringLiteral("Permission denied: Room not found by roomId=%1.").arg(m_talk)}));
    EXPECT_EQ(eventsOf<ScreenSharingFinishedEvent>(bob).size(), 2);
}

TEST_F(CallMediaRelayTest, KeyFramesAreAskedOfThePublisherByMembersOfTheRoom)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);

    struct Case {
        const char *name;
        const LoggedInClient *requester;
        qint64 publisher;
        int errorCode;
        qsizetype eventsAtAnn;
    };
    const QList<Case> cases = {
        {"a member asks a member", &bob, m_ann, 0, 1},
        {"a publisher without a session", &bob, m_cid, 0, 1},
        {"an outsider asks", &dan, m_ann, 1, 1},
        {"a member asks an outsider", &bob, m_dan, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = dispatched<KeyFrameForScreenSharingRequiredResponse>(
            *c.requester, KeyFrameForScreenSharingRequiredRequest(4, m_talk, c.publisher));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), c.errorCode);
        for (const Client *publisher : {&ann, &annPhone}) {
            const auto events = eventsOf<KeyFrameForScreenSharingRequiredEvent>(*publisher);
            ASSERT_EQ(events.size(), c.eventsAtAnn);
            EXPECT_EQ(events.constLast().roomId(), m_talk);
        }
    }
    EXPECT_TRUE(eventsOf<KeyFrameForScreenSharingRequiredEvent>(dan).isEmpty());
}

TEST_F(CallMediaRelayTest, RemoteControlIsGrantedToMembersAndItsInputReachesOnlyTheGrantingSessions)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient cid = listeningClient(m_cid);
    const LoggedInClient dan = listeningClient(m_dan);

    auto grant = [&](const LoggedInClient &allower, const FlatSet<qint64> &userIds) {
        const auto response =
            dispatched<SetRemoteControlEnabledResponse>(allower, SetRemoteControlEnabledRequest(6, m_talk, userIds));
        EXPECT_NE(response, nullptr);
        return response ? response->error().errorCode() : -1;
    };
    // dan is not in the room: he is dropped from the grant.
    EXPECT_EQ(grant(ann, {m_bob, m_dan}), 0);
    ASSERT_EQ(eventsOf<RemoteControlEnabledEvent>(bob).size(), 1);
    EXPECT_EQ(eventsOf<RemoteControlEnabledEvent>(bob).at(0).enabledUserIds(), FlatSet<qint64>({m_bob}));
    EXPECT_TRUE(eventsOf<RemoteControlEnabledEvent>(dan).isEmpty());
    EXPECT_TRUE(ann.session->remoteControlAccessKeeper()->isRemoteControlEnabled(m_bob, m_talk));
    EXPECT_FALSE(ann.session->remoteControlAccessKeeper()->isRemoteControlEnabled(m_dan, m_talk));
    // Nor may dan grant control in a room he is not in; withdrawing is always allowed.
    EXPECT_EQ(grant(dan, {m_ann}), 1);
    EXPECT_TRUE(eventsOf<RemoteControlEnabledEvent>(ann).isEmpty());
    EXPECT_EQ(grant(dan, {}), 0);

    // bob's input reaches the granting session of ann, not her phone.
    const RemoteUserInputEvent input(m_talk, m_bob, m_ann, QByteArray("click"));
    EXPECT_TRUE(relay(bob, input));
    ASSERT_EQ(eventsOf<RemoteUserInputEvent>(ann).size(), 1);
    EXPECT_EQ(eventsOf<RemoteUserInputEvent>(ann).at(0).eventData(), QByteArray("click"));
    EXPECT_TRUE(eventsOf<RemoteUserInputEvent>(annPhone).isEmpty());

    // Input in bob's name from another user, or from a user not granted, goes nowhere.
    EXPECT_TRUE(relay(cid, input));
    EXPECT_EQ(errorsOf(cid), QStringList({QStringLiteral("Permission denied.")}));
    EXPECT_TRUE(relay(cid, RemoteUserInputEvent(m_talk, m_cid, m_ann, QByteArray("click"))));
    EXPECT_TRUE(relay(dan, RemoteUserInputEvent(m_talk, m_dan, m_ann, QByteArray("click"))));
    EXPECT_EQ(errorsOf(dan),
              QStringList({QStringLiteral("Permission denied: Room not found by roomId=%1.").arg(m_talk)}));
    EXPECT_EQ(eventsOf<RemoteUserInputEvent>(ann).size(), 1);

    // The end of the share withdraws the grant.
    EXPECT_TRUE(relay(ann, NotifyScreenSharingFinishedCommand(m_talk)));
    EXPECT_FALSE(ann.session->remoteControlAccessKeeper()->isRemoteControlEnabled(m_bob, m_talk));
    EXPECT_TRUE(eventsOf<RemoteControlEnabledEvent>(bob).constLast().enabledUserIds().isEmpty());
    EXPECT_TRUE(relay(bob, input));
    EXPECT_EQ(eventsOf<RemoteUserInputEvent>(ann).size(), 1);
}

TEST_F(CallMediaRelayTest, TypingAndSnapshotsGoOutOnlyInTheSendersOwnName)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient annPhone = listeningClient(m_ann, ClientType::Android);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);

    EXPECT_TRUE(relay(ann, TypingStateBroadcast(m_ann, m_talk, true, -1, 0)));
    for (const Client *member : {&annPhone, &bob}) {
        const auto events = eventsOf<TypingStateBroadcast>(*member);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).userId(), m_ann);
        EXPECT_TRUE(events.at(0).isTyping());
    }
    EXPECT_TRUE(eventsOf<TypingStateBroadcast>(ann).isEmpty());
    EXPECT_TRUE(eventsOf<TypingStateBroadcast>(dan).isEmpty());

    const QByteArray picture("jpeg");
    EXPECT_TRUE(relay(ann, CameraSnapshotBroadcast(m_ann, picture)));
    for (const Client *mate : {&ann, &annPhone, &bob})
        EXPECT_EQ(eventsOf<CameraSnapshotBroadcast>(*mate).size(), 1);
    EXPECT_TRUE(eventsOf<CameraSnapshotBroadcast>(dan).isEmpty());

    const QString mismatch = QStringLiteral("session->userId() != broadcast.userId()");
    EXPECT_TRUE(relay(bob, TypingStateBroadcast(m_ann, m_talk, true, -1, 0)));
    EXPECT_TRUE(relay(bob, CameraSnapshotBroadcast(m_ann, picture)));
    EXPECT_EQ(errorsOf(bob), QStringList({mismatch, mismatch}));
    EXPECT_EQ(eventsOf<TypingStateBroadcast>(annPhone).size(), 1);
    EXPECT_EQ(eventsOf<CameraSnapshotBroadcast>(annPhone).size(), 1);

    // Requests and other messages are not relayed.
    EXPECT_FALSE(relay(ann, SetRemoteControlEnabledRequest(1, m_talk, {})));
}

TEST_F(CallMediaRelayTest, ChecksumProgressComesFromWhoMayUploadTheAttachment)
{
    const LoggedInClient ann = listeningClient(m_ann);
    const LoggedInClient bob = listeningClient(m_bob);
    const LoggedInClient dan = listeningClient(m_dan);
    const qint64 attachmentId = m_cache->attachmentDao()->nextAttachmentId();
    m_cache->attachmentDao()->insertAttachment(
        Attachment(attachmentId, insertTextMessage(m_ann, m_talk).textMessageId(), m_talk,
                   AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("a.txt"), 10, QByteArray(),
                   AttachmentProperties(), 100, 200));
    finishTurn();

    const AttachmentChecksumCalculationProgressBroadcast progress(attachmentId, 4096);
    EXPECT_TRUE(relay(ann, progress));
    for (const Client *member : {&ann, &bob}) {
        const auto events = eventsOf<AttachmentChecksumCalculationProgressBroadcast>(*member);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).numberOfBytesDone(), 4096);
    }
    EXPECT_TRUE(eventsOf<AttachmentChecksumCalculationProgressBroadcast>(dan).isEmpty());

    // bob did not write the message: he cannot be uploading its file.
    EXPECT_TRUE(relay(bob, progress));
    EXPECT_EQ(errorsOf(bob).size(), 1);
    EXPECT_EQ(eventsOf<AttachmentChecksumCalculationProgressBroadcast>(ann).size(), 1);

    // Progress of an unknown attachment reaches nobody, and its sender hears nothing back.
    EXPECT_TRUE(relay(ann, AttachmentChecksumCalculationProgressBroadcast(987654, 1)));
    EXPECT_EQ(eventsOf<AttachmentChecksumCalculationProgressBroadcast>(bob).size(), 1);

    // To dan, outside the room, the attachment is as missing as an unknown one: he hears nothing back either.
    EXPECT_TRUE(relay(dan, progress));
    EXPECT_TRUE(errorsOf(dan).isEmpty());
    EXPECT_TRUE(errorsOf(ann).isEmpty());
    EXPECT_EQ(eventsOf<AttachmentChecksumCalculationProgressBroadcast>(bob).size(), 1);
}

} // namespace
