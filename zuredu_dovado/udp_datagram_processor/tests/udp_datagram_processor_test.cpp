// The processor on its own thread with real sockets on 127.0.0.1: pings, the datagrams it must drop without
// moving a session's client, the key change, the voice relay, the listener's restarts and an independent client.
#include "audio_frame_event.h"
#include "host_port.h"
#include "impl/udp_connection.h"
#include "impl/udp_connection_pool.h"
#include "impl/udp_datagram_batch.h"
#include "impl/udp_datagram_processor_impl.h"
#include "impl/udp_datagram_processor_thread.h"
#include "log_capture.h"
#include "opus_frame_event.h"
#include "tcp_ping_request.h"
#include "test_timing.h"
#include "transmit_audio_frame_command.h"
#include "transmit_opus_frame_command.h"
#include "tsan_annotations.h"
#include "udp_datagram_processor.h"
#include "udp_ping_request.h"
#include "udp_test_peer.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace client_server_protocol;
using udp_datagram_processor_impl::UdpDatagramProcessorImpl;
using udp_datagram_processor_impl::UdpDatagramProcessorThread;

namespace {

// Polls while the calling thread's event loop goes on running; false means that the port was still
// 0 when the ceiling was reached.
bool waitForBoundPort(const std::function<quint16()> &boundPort)
{
    return QTest::qWaitFor([&] { return boundPort() != 0; }, waitCeilingMs(10000));
}

// The ping's answer for the session, or a failure text.
::testing::AssertionResult answersPing(UdpTestClient &client, const TestSession &session, quint16 serverPort,
                                       quint32 requestId)
{
    client.send(clientDatagram(session, UdpPingRequest(requestId)), serverPort);
    const std::unique_ptr<NetworkMessage> answer = client.receiveMessage(session);
    if (!answer)
        return ::testing::AssertionFailure() << "no answer that opens under the session's key";
    if (answer->type() != NetworkMessageType::UdpPingResponse)
        return ::testing::AssertionFailure() << "answer " << answer->toString().toStdString();
    // The cast checks nothing itself and relies on the type comparison above.
    const auto &response = static_cast<const UdpPingResponse &>(*answer);
    // The id ties the answer to this very ping. The next datagram in the client's queue is the one
    // examined, so a stray answer to an earlier ping fails here, which several tests use to show
    // that nothing else was sent.
    if (response.requestId() != requestId || !(response.error() == ResponseError()))
        return ::testing::AssertionFailure() << "answer " << response.toString().toStdString();
    return ::testing::AssertionSuccess();
}

// Runs a real thread on a loopback port with the time in the test's hands: m_nowMs stands in for
// the clock, so a minute or an hour passes by an addition.
class UdpDatagramProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_thread = std::make_unique<UdpDatagramProcessorThread>(nullptr);
        // Port 0 lets the system pick a free one, so the test does not depend on a fixed port
        // being unused.
        m_thread->restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
        ASSERT_TRUE(waitForBoundPort([this] { return m_thread->boundPort(); }));
        // The processor reads its clock on the UDP thread without a lock, so the replacement is
        // made there too, and it is in place before the first datagram is sent.
        onUdpThread([this] { m_thread->impl()->setClockForTesting([this] { return m_nowMs.load(); }); });
    }

    quint16 port() const { return m_thread->boundPort(); }

    // Without a key the session exists and is found by its hash, but cannot open anything yet.
    void addSession(const TestSession &session, bool withKey = true)
    {
        m_thread->createUdpConnection(session.userId, session.userSessionId, session.userSessionIdHash);
        if (withKey)
            m_thread->setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
        onUdpThread([] {}); // the operations have run before the first datagram comes
    }

    // Returns after the function has run, so closures may refer to the caller's local variables.
    void onUdpThread(const std::function<void()> &function) { m_thread->runAndWait(function); }

    // Read on the UDP thread, which changes the peer as datagrams arrive. The session must exist,
    // since the lookup's result is used unchecked; 0 means that no datagram has given it a peer
    // yet.
    quint16 peerPortOf(const TestSession &session)
    {
        quint16 peerPort = 0;
        onUdpThread([&] {
            peerPort = m_thread->impl()->udpConnectionPool()->findByUserSessionId(session.userSessionId)->peerPort();
        });
        return peerPort;
    }

    // Atomic because the test advances it while the UDP thread reads it. Declared before m_thread
    // so that it is destroyed after it: the clock closure refers to this member until the thread
    // has ended.
    std::atomic<qint64> m_nowMs{1000000};
    std::unique_ptr<UdpDatagramProcessorThread> m_thread;
};

} // namespace

TEST(UdpDatagramProcessorFacadeTest, AnswersAPingUnderTheSessionKeyFromTheArrivalAddress)
{
    UdpDatagramProcessor processor(nullptr);
    EXPECT_EQ(processor.boundPort(), 0);
    const TestSession session = TestSession::make(5);
    // The session is made before a socket exists; it belongs to the pool and not to the listener,
    // so the later bind finds it ready.
    processor.createUdpConnection(session.userId, session.userSessionId, session.userSessionIdHash);
    processor.setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
    processor.restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
    ASSERT_TRUE(waitForBoundPort([&] { return processor.boundPort(); }));

    UdpTestClient client;
    client.send(clientDatagram(session, UdpPingRequest(4242)), processor.boundPort());
    const std::optional<QNetworkDatagram> datagram = client.receive();
    ASSERT_TRUE(datagram);
    // The answer has to leave from the address and port that the ping was sent to, as a client
    // with a connected socket takes datagrams from nowhere else.
    EXPECT_EQ(datagram->senderAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(datagram->senderPort(), processor.boundPort());
    const std::unique_ptr<NetworkMessage> answer = openServerDatagram(datagram->data(), session);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type(), NetworkMessageType::UdpPingResponse);
    EXPECT_EQ(static_cast<const UdpPingResponse &>(*answer).requestId(), 4242u);

    // A restart with port 0 binds afresh; the sessions stay. The system may hand out the same free port again,
    // which the facade cannot tell from a restart not yet run: then only the wait's ceiling ends the wait.
    const quint16 firstPort = processor.boundPort();
    processor.restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
    static_cast<void>(QTest::qWaitFor([&] { return processor.boundPort() != 0 && processor.boundPort() != firstPort; },
                                      waitCeilingMs(2000)));
    ASSERT_TRUE(waitForBoundPort([&] { return processor.boundPort(); }));
    // The same session is answered without being created again, so it outlived the old socket. Id
    // 2 is below 4242, which is allowed because the client still sends from the address the
    // session knows.
    EXPECT_TRUE(answersPing(client, session, processor.boundPort(), 2));
}

TEST_F(UdpDatagramProcessorTest, DropsDatagramsThatDoNotProveThemselvesWithoutMovingThePeer)
{
    const TestSession session = TestSession::make(5);
    const TestSession bystander = TestSession::make(6);
    addSession(session);
    addSession(bystander);
    UdpTestClient client;
    UdpTestClient bystanderClient;
    // Kept as bytes, so that the last case and the sends at the end repeat exactly this datagram.
    const QByteArray validPing = clientDatagram(session, UdpPingRequest(1));
    client.send(validPing, port());
    ASSERT_TRUE(client.receiveMessage(session));
    // The first accepted ping gives the session its peer; the cases below then check that this
    // port stays.
    ASSERT_EQ(peerPortOf(session), client.port());

    // Id 9 is newer than the accepted 1, so a case that got through would move the peer: the
    // counter is not what stops these datagrams.
    const QByteArray ping = UdpPingRequest(9).toByteArray(false);
    const struct
    {
        const char *name;
        QByteArray payload;
    } cases[] = {
        {"not an argument list", QByteArray("\x18\x10\x00\x00\x00garbage", 12)},
        {"garbage cipher text under the session's hash",
         [&] {
             ArgList outer;
             outer.appendByteArray(session.userSessionIdHash);
             outer.appendByteArray(QByteArray(64, 'g'));
             return outer.toByteArray();
         }()},
        {"unknown hash", clientDatagram(QByteArray(16, 'u'), session.userSessionId, session.udpCryptKey, ping)},
        {"wrong key",
         clientDatagram(session.userSessionIdHash, session.userSessionId, bystander.udpCryptKey, ping)},
        {"another session's id inside",
         clientDatagram(session.userSessionIdHash, bystander.userSessionId, session.udpCryptKey, ping)},
        {"message that does not decode",
         clientDatagram(session.userSessionIdHash, session.userSessionId, session.udpCryptKey, "\xff\xff")},
        {"replay of an accepted datagram from another port", validPing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A socket for each case has its own port, which would show up as the session's peer if
        // the datagram were accepted.
        UdpTestClient forger;
        forger.send(c.payload, port());
        // The bystander's ping comes after the forged datagram: once it is answered, that one was processed.
        EXPECT_TRUE(answersPing(bystanderClient, bystander, port(), 2));
        // Nothing goes back to the sender, not even an error.
        EXPECT_FALSE(forger.hasPendingDatagrams());
        EXPECT_FALSE(forger.receive(0));
        EXPECT_EQ(peerPortOf(session), client.port());
    }

    // The exact replay from the client's own address is no answer either; a new datagram is.
    client.send(validPing, port());
    // An answer to the replay would carry id 1 and arrive first, and this check for id 3 would
    // fail on it.
    EXPECT_TRUE(answersPing(client, session, port(), 3));
    EXPECT_FALSE(client.receive(0));
    // Ten seconds on, the old datagram is no longer remembered.
    m_nowMs += UdpConnection::DefaultReplayWindowMs;
    // Id 1 is by now older than 3, yet it is answered, because it comes from the address that the
    // session already has.
    client.send(validPing, port());
    EXPECT_TRUE(client.receiveMessage(session));
}

TEST_F(UdpDatagramProcessorTest, FloodsOfUnknownHashesAndKeylessSessionsLogOneLinePerSecond)
{
    const TestSession keyless = TestSession::make(5);
    const TestSession bystander = TestSession::make(6);
    addSession(keyless, false);
    addSession(bystander);
    UdpTestClient client;
    LogCapture log;
    // In a round the clock stands still: of five datagrams of a kind the first writes a line and
    // four are counted. A second later the next line reports those 4 and the count starts again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i) {
            client.send(clientDatagram(keyless, UdpPingRequest(i)), port());
            client.send(clientDatagram(QByteArray(16, 'u'), keyless.userSessionId, keyless.udpCryptKey,
                                       UdpPingRequest(i).toByteArray(false)),
                        port());
        }
        // A new socket has a new port, and the rising id, 100 and then 101, is what lets the
        // bystander's session move to it. The answer also shows that the flood before it was
        // processed, so the clock does not advance too early.
        UdpTestClient bystanderClient;
        EXPECT_TRUE(answersPing(bystanderClient, bystander, port(), 100 + round));
        m_nowMs += 1000;
    }
    EXPECT_FALSE(client.receive(0));
    // The two kinds are limited separately, so neither flood silences the other: two rounds give
    // two lines for each.
    EXPECT_EQ(log.count(QtWarningMsg, "UdpConnection not found by userSessionIdHash"), 2) << log.text().toStdString();
    EXPECT_EQ(log.count(QtCriticalMsg, "UdpConnection has no UDP crypt key yet"), 2);
    EXPECT_TRUE(log.contains(QtWarningMsg, "more dropped since the previous line: 4"));
    // The missing key is noticed before decryption is tried, so the complaint about a key's size
    // does not appear.
    EXPECT_EQ(log.count(QtCriticalMsg, "Invalid crypt key size."), 0);
    // No datagram of this session could be opened, so it never got a peer.
    EXPECT_EQ(peerPortOf(keyless), 0);
}

TEST_F(UdpDatagramProcessorTest, ThePreviousKeyOpensDatagramsForAMinuteAfterTheChange)
{
    TestSession session = TestSession::make(5);
    addSession(session);
    UdpTestClient client;
    ASSERT_TRUE(answersPing(client, session, port(), 1));

    // A copy that keeps the old key while session takes the new one; the ids and the hash stay
    // equal, so datagrams made from the two differ in their key alone.
    const TestSession before = session;
    session.udpCryptKey = TestSession::make(5).udpCryptKey;
    m_thread->setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
    // The change takes its time from the clock when it runs, not when it is posted, so it has to
    // be done before the clock is moved on.
    onUdpThread([] {});

    // The answer goes out under the new key, which the client has learnt by then.
    m_nowMs += UdpConnection::PreviousKeyLifetimeMs - 1;
    // 59999 ms after the change the old key still opens the ping, although the answer is already
    // read with the new one.
    client.send(clientDatagram(before, UdpPingRequest(2)), port());
    const std::unique_ptr<NetworkMessage> answer = client.receiveMessage(session);
    ASSERT_TRUE(answer);
    EXPECT_EQ(static_cast<const UdpPingResponse &>(*answer).requestId(), 2u);

    // One millisecond more makes it 60000, the first moment at which the old key no longer opens
    // anything.
    m_nowMs += 1;
    client.send(clientDatagram(before, UdpPingRequest(3)), port());
    EXPECT_TRUE(answersPing(client, session, port(), 4)); // the answer to 3 would have come first
}

// A recorded datagram sent again from elsewhere at any time in its key's life: only a newer counter (a ping's id,
// a frame's timestamp) moves the session, while the client's own address may send older ones (a new call's RTP
// numbers start anew). A new key starts its counters anew.
TEST_F(UdpDatagramProcessorTest, OnlyADatagramNewerThanEveryOneOfItsKeyMovesTheSession)
{
    TestSession session = TestSession::make(5);
    const TestSession bystander = TestSession::make(6);
    addSession(session);
    addSession(bystander);
    UdpTestClient client;
    UdpTestClient bystanderClient;
    const QByteArray recordedPing = clientDatagram(session, UdpPingRequest(10));
    const QByteArray recordedFrame =
        clientDatagram(session, TransmitOpusFrameCommand(-1, TesmarAudioFrame(QByteArray("v"), 1, 96000)));
    client.send(recordedPing, port());
    ASSERT_TRUE(client.receiveMessage(session));
    client.send(recordedFrame, port());
    // The frame has no listeners and so no visible effect. The ping sent after it from the same
    // socket shows that it was processed, and makes 11 the newest ping id.
    ASSERT_TRUE(answersPing(client, session, port(), 11));
    m_nowMs += 3600000 - 1; // the key's hour, long past the window of exact copies

    // The newest values are ping 11 and timestamp 96000. Ids 10 and 9 are older; 11 and 96000 are
    // merely equal, which does not count as newer. A message without a counter cannot show that it
    // is newer, so it does not move the session either.
    const struct
    {
        const char *name;
        QByteArray payload;
    } stale[] = {
        {"the recorded ping", recordedPing},
        {"a ping with an older id", clientDatagram(session, UdpPingRequest(9))},
        {"a ping with the newest id again", clientDatagram(session, UdpPingRequest(11))},
        {"the recorded frame", recordedFrame},
        {"a message without a counter", clientDatagram(session, TcpPingRequest(5, 1700000000000, 20))},
    };
    for (const auto &c : stale) {
        SCOPED_TRACE(c.name);
        UdpTestClient replayer;
        replayer.send(c.payload, port());
        // The ping is encrypted anew in each round, so id 1 is no exact copy of the one before.
        // Its answer also shows that the replayed datagram ahead of it has been dealt with.
        EXPECT_TRUE(answersPing(client, session, port(), 1)); // older, from the client's own address: taken
        EXPECT_FALSE(replayer.receive(0));
        EXPECT_EQ(peerPortOf(session), client.port());
    }

    // The client behind a new port: its next ping, or its next frame, moves the session.
    UdpTestClient movedClient;
    // 12 is above the newest ping id, 11, and moves the session although the frame's timestamp was
    // 96000: pings and frames are compared with their own kind only.
    EXPECT_TRUE(answersPing(movedClient, session, port(), 12));
    EXPECT_EQ(peerPortOf(session), movedClient.port());
    UdpTestClient talkingClient;
    // Timestamp 96960 is newer than 96000, so a frame alone can move the session, with no ping
    // from the new port.
    talkingClient.send(
        clientDatagram(session, TransmitOpusFrameCommand(-1, TesmarAudioFrame(QByteArray("v"), 2, 96960))), port());
    // The marker comes from the bystander because a ping of the session itself could change the
    // peer that is checked next.
    EXPECT_TRUE(answersPing(bystanderClient, bystander, port(), 1)); // the frame came first
    EXPECT_EQ(peerPortOf(session), talkingClient.port());

    // Under a new key (a client process that logged in again counts from 1) the first datagram moves it.
    session.udpCryptKey = TestSession::make(5).udpCryptKey;
    m_thread->setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
    onUdpThread([] {});
    UdpTestClient restartedClient;
    // Id 1 is far below 12 and would not move the session under the old key; the counters start
    // again with the key, so here it does.
    EXPECT_TRUE(answersPing(restartedClient, session, port(), 1));
    EXPECT_EQ(peerPortOf(session), restartedClient.port());
}

TEST_F(UdpDatagramProcessorTest, RelaysVoiceFramesToTheListeningMembers)
{
    // Room 10: users 1, 2, 3; room 20: users 1, 2. The talker (user 1) streams to 10 and 20.
    UserToRoomRelationSet relations;
    // Users 1 and 2 belong to both rooms and user 3 to room 10, so what differs between the
    // sessions below is mainly what they listen to.
    for (const auto &[userId, roomId] : {std::pair<qint64, qint64>{1, 10}, {2, 10}, {3, 10}, {1, 20}, {2, 20}})
        relations.insert(UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
    m_thread->setUserToRoomRelations(relations);
    const TestSession talker = TestSession::make(1);
    const TestSession ownSecondSession = TestSession::make(1); // listens to 10
    const TestSession listener = TestSession::make(2);         // listens to 20
    const TestSession deaf = TestSession::make(3);             // member of 10, listens to nothing
    for (const TestSession *session : {&talker, &ownSecondSession, &listener, &deaf})
        addSession(*session);
    m_thread->setUdpConnectionUserIntercomSummary(talker.userSessionId, UserIntercomSummary(1, {}, {10, 20}, {}, {}));
    m_thread->setUdpConnectionUserIntercomSummary(ownSecondSession.userSessionId,
                                                  UserIntercomSummary(1, {10}, {}, {}, {}));
    m_thread->setUdpConnectionUserIntercomSummary(listener.userSessionId, UserIntercomSummary(2, {20}, {}, {}, {}));

    UdpTestClient talkerClient, ownClient, listenerClient, deafClient;
    // The server learns where a client is from the datagrams it sends, so each session pings
    // before it can be sent voice. The deaf one does too: its later silence then means that it was
    // not chosen, not that it had no address.
    ASSERT_TRUE(answersPing(talkerClient, talker, port(), 1));
    ASSERT_TRUE(answersPing(ownClient, ownSecondSession, port(), 1));
    ASSERT_TRUE(answersPing(listenerClient, listener, port(), 1));
    ASSERT_TRUE(answersPing(deafClient, deaf, port(), 1));

    const TesmarAudioFrame opus(QByteArray("opus bytes"), 7, 960);
    // Room -1 stands for the rooms the talker streams to, here 10 and 20: the second session hears
    // the frame through 10 and the listener through 20.
    talkerClient.send(clientDatagram(talker, TransmitOpusFrameCommand(-1, opus)), port());
    std::unique_ptr<NetworkMessage> heard = listenerClient.receiveMessage(listener);
    ASSERT_TRUE(heard);
    ASSERT_EQ(heard->type(), NetworkMessageType::OpusFrameEvent);
    const auto &event = static_cast<const OpusFrameEvent &>(*heard);
    EXPECT_EQ(event.senderUserId(), 1);
    EXPECT_EQ(event.audioFrame().encodedData(), opus.encodedData());
    EXPECT_EQ(event.audioFrame().rtpTimestamp(), 960u);
    // The number comes from a counter shared by the connections, so its value is not foreseen but
    // taken from the first event and compared with later ones.
    const qint32 allRoomsChannel = event.ssrc();
    // This session hears the frame through another room and still sees the same number, because
    // the event is made once for all its recipients.
    heard = ownClient.receiveMessage(ownSecondSession);
    ASSERT_TRUE(heard);
    EXPECT_EQ(static_cast<const OpusFrameEvent &>(*heard).ssrc(), allRoomsChannel);

    // The older frames share the number of all streaming rooms; a named room has its own.
    const OldTesmarAudioFrame old(QByteArray("old bytes"), 3, 1700000000000);
    // This command names no room and goes to the streaming rooms, as -1 does.
    talkerClient.send(clientDatagram(talker, TransmitAudioFrameCommand(old)), port());
    heard = listenerClient.receiveMessage(listener);
    ASSERT_TRUE(heard);
    ASSERT_EQ(heard->type(), NetworkMessageType::AudioFrameEvent);
    EXPECT_EQ(static_cast<const AudioFrameEvent &>(*heard).audioChannelId(), allRoomsChannel);
    EXPECT_EQ(static_cast<const AudioFrameEvent &>(*heard).audioFrame().sequenceNumber(), 3);
    // Taken out of the queue, so that the check for strays further down finds it empty.
    ASSERT_TRUE(ownClient.receiveMessage(ownSecondSession));

    // Room 20 reaches the listener alone. The talker's second session listens to 10 and must get
    // nothing, which its empty queue shows below.
    talkerClient.send(clientDatagram(talker, TransmitOpusFrameCommand(20, opus)), port());
    heard = listenerClient.receiveMessage(listener);
    ASSERT_TRUE(heard);
    EXPECT_NE(static_cast<const OpusFrameEvent &>(*heard).ssrc(), allRoomsChannel);

    // A room the talker does not stream to, and a message that is not relayed: nothing goes out.
    talkerClient.send(clientDatagram(talker, TransmitOpusFrameCommand(30, opus)), port());
    talkerClient.send(clientDatagram(talker, TcpPingRequest(5, 1700000000000, 20)), port());
    // The ping follows the two datagrams that must have no effect, so they are done once it is
    // answered. It also covers the frames before: had the deaf session been sent one, that would
    // be read first and the check for id 2 would fail.
    ASSERT_TRUE(answersPing(deafClient, deaf, port(), 2));
    EXPECT_FALSE(deafClient.receive(0));
    EXPECT_FALSE(talkerClient.receive(0));
    EXPECT_FALSE(listenerClient.receive(0));
    EXPECT_FALSE(ownClient.receive(0));

    // The talker's own voice comes back with echo on, where it listens.
    m_thread->setUdpConnectionVoiceEchoEnabled(talker.userSessionId, true);
    m_thread->setUdpConnectionUserIntercomSummary(talker.userSessionId,
                                                  UserIntercomSummary(1, {10}, {10, 20}, {}, {}));
    // The frame comes through the socket and not through the queue of operations; without this
    // wait it could be relayed under the old settings.
    onUdpThread([] {});
    talkerClient.send(clientDatagram(talker, TransmitOpusFrameCommand(-1, opus)), port());
    heard = talkerClient.receiveMessage(talker);
    ASSERT_TRUE(heard);
    // The session keeps its number when its summary changes, so clients see one continuous
    // channel.
    EXPECT_EQ(static_cast<const OpusFrameEvent &>(*heard).ssrc(), allRoomsChannel);
}

TEST_F(UdpDatagramProcessorTest, EveryListenerGetsItsOwnIntactCopyAcrossBatchesAndPastRefusedSends)
{
    using udp_datagram_processor_impl::UdpDatagramBatch;
    // Listeners in the order the relay takes them (by user id), enough for three batches of copies.
    constexpr int kListeners = 2 * UdpDatagramBatch::MaxDatagrams + 5;
    UserToRoomRelationSet relations;
    // User 1 talks and users 2 to kListeners + 1 listen, so listener i has user id 2 + i and gets
    // copy number i of a frame. The indexes below rely on this.
    for (qint64 userId = 1; userId <= kListeners + 1; ++userId)
        relations.insert(UserToRoomRelation(userId, 10, UserToRoomRelationProperties()));
    m_thread->setUserToRoomRelations(relations);
    const TestSession talker = TestSession::make(1);
    addSession(talker);
    m_thread->setUdpConnectionUserIntercomSummary(talker.userSessionId, UserIntercomSummary(1, {}, {10}, {}, {}));
    UdpTestClient talkerClient;
    ASSERT_TRUE(answersPing(talkerClient, talker, port(), 1));
    std::vector<TestSession> listeners;
    std::vector<std::unique_ptr<UdpTestClient>> clients;
    for (int i = 0; i < kListeners; ++i) {
        listeners.push_back(TestSession::make(2 + i));
        addSession(listeners.back());
        m_thread->setUdpConnectionUserIntercomSummary(listeners.back().userSessionId,
                                                      UserIntercomSummary(2 + i, {10}, {}, {}, {}));
        clients.push_back(std::make_unique<UdpTestClient>());
        ASSERT_TRUE(answersPing(*clients.back(), listeners.back(), port(), 1));
    }

    // Copies the system refuses: the first of all (the call fails outright), the last of the first batch, the
    // first of the second and one inside it (the call stops short of them), and an address of the other family,
    // which this socket cannot write to at all.
    const int kMax = UdpDatagramBatch::MaxDatagrams;
    // The keys are listener indexes; 2 * kMax + 2 is the third of the five copies left for the
    // last batch. The neighbours kMax - 1 and kMax lie on both sides of a batch boundary, so a
    // refusal at the end of one batch must not swallow the start of the next.
    const QMap<int, QHostAddress> refused = {
        {0, QHostAddress(QStringLiteral("192.0.2.1"))},
        {kMax - 1, QHostAddress(QStringLiteral("192.0.2.1"))},
        {kMax, QHostAddress(QStringLiteral("192.0.2.1"))},
        {kMax + 7, QHostAddress(QStringLiteral("192.0.2.1"))},
        {2 * kMax + 2, QHostAddress(QHostAddress::LocalHostIPv6)},
    };
    qint64 failuresBefore = 0;
    // The pings gave these sessions working addresses, which setPeer now overwrites. It runs on
    // the UDP thread because the relay reads the peers there.
    onUdpThread([&] {
        for (auto it = refused.cbegin(); it != refused.cend(); ++it)
            m_thread->impl()
                ->udpConnectionPool()
                ->findByUserSessionId(listeners[size_t(it.key())].userSessionId)
                ->setPeer(it.value(), 9);
        // The count runs from the processor's start, so each frame is judged by the difference.
        failuresBefore = m_thread->impl()->sendFailureCount();
    });

    // A voice frame, and one so large that the batches are cut by their bytes before their count.
    const struct
    {
        const char *name;
        qsizetype frameSize;
    } frames[] = {{"voice frame", 80}, {"large frame", 6000}};
    int round = 0;
    for (const auto &frame : frames) {
        SCOPED_TRACE(frame.name);
        ++round;
        LogCapture log(QtCriticalMsg);
        // The rounds differ in content, sequence number and timestamp: round 1 is a run of 'b' at
        // 960, round 2 a run of 'c' at 1920. A copy with bytes left over from the earlier frame
        // would be noticed.
        const TesmarAudioFrame opus(QByteArray(frame.frameSize, char('a' + round)), quint16(round),
                                    quint32(960 * round));
        talkerClient.send(clientDatagram(talker, TransmitOpusFrameCommand(-1, opus)), port());
        QSet<QByteArray> ivs;
        for (int i = 0; i < kListeners; ++i) {
            SCOPED_TRACE(i);
            if (refused.contains(i)) {
                EXPECT_FALSE(clients[size_t(i)]->receive(0));
                continue;
            }
            const std::optional<QNetworkDatagram> datagram = clients[size_t(i)]->receive();
            ASSERT_TRUE(datagram);
            EXPECT_EQ(datagram->senderAddress(), QHostAddress(QHostAddress::LocalHost));
            EXPECT_EQ(datagram->senderPort(), port());
            // The server's datagram begins with its 16-byte IV. The set drops equal ones, so two
            // copies with the same IV would make it too small.
            ivs.insert(datagram->data().left(16));
            const std::unique_ptr<NetworkMessage> heard = openServerDatagram(datagram->data(), listeners[size_t(i)]);
            ASSERT_TRUE(heard);
            ASSERT_EQ(heard->type(), NetworkMessageType::OpusFrameEvent);
            const auto &event = static_cast<const OpusFrameEvent &>(*heard);
            EXPECT_EQ(event.senderUserId(), 1);
            EXPECT_EQ(event.audioFrame().encodedData(), opus.encodedData());
            EXPECT_EQ(int(event.audioFrame().rtpSequenceNumber()), round);
            EXPECT_FALSE(clients[size_t(i)]->receive(0)); // one copy each
        }
        EXPECT_EQ(ivs.size(), kListeners - refused.size()); // a fresh IV for every copy
        qint64 failures = 0;
        // The closure takes its turn behind the relay, which occupies the UDP thread until its
        // last batch is out, so it reads the final count.
        onUdpThread([&] { failures = m_thread->impl()->sendFailureCount(); });
        // Five refusals for each frame: a refused copy counts once, even though the copies after
        // it in the batch still have to go out.
        EXPECT_EQ(failures - failuresBefore, refused.size());
        failuresBefore = failures;
        // One line for the frame's refusals, which counts the others.
        EXPECT_EQ(log.count(QtCriticalMsg, "UdpListener socket error: failed to send a datagram"), 1)
            << log.text().toStdString();
        // Of the five failures the line itself stands for one, which leaves 4 more.
        EXPECT_TRUE(log.contains(QtCriticalMsg, "more failed since the previous line: 4")) << log.text().toStdString();
        // Moves past the limit of one line per second, so that the second frame's failures can
        // write their own.
        m_nowMs += 1000;
    }
}

TEST(UdpDatagramProcessorListenerTest, AFailedBindEndsTheEventLoopWithExitCodeOne)
{
    for (const bool afterASuccessfulBind : {false, true}) {
        SCOPED_TRACE(afterASuccessfulBind ? "later restart" : "first bind");
        UdpDatagramProcessorThread thread(nullptr);
        // In the second round a port is already published, and the check at the end shows that a
        // failed restart puts it back to 0 instead of leaving the old one.
        if (afterASuccessfulBind) {
            thread.restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
            ASSERT_TRUE(waitForBoundPort([&] { return thread.boundPort(); }));
        }
        LogCapture log(QtCriticalMsg);
        // If the failed bind did not end the loop, this timer would: exec then returns 99, and the
        // test fails instead of hanging.
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        fallback.start(waitCeilingMs(10000));
        // Not an address of this host.
        thread.restartUdpListener(HostPort(QStringLiteral("192.0.2.1"), 40000));
        // exec returns the code given to exit, so 1 can be told from the timer's 99.
        EXPECT_EQ(QCoreApplication::exec(), 1);
        EXPECT_TRUE(log.contains(QtCriticalMsg, "Failed to bind UDP socket to: \"192.0.2.1:40000\""))
            << log.text().toStdString();
        EXPECT_EQ(thread.boundPort(), 0);
    }
}

TEST(UdpDatagramProcessorListenerTest, TheAnyAddressOfBothFamiliesTakesIpv4Datagrams)
{
    UdpDatagramProcessorThread thread(nullptr);
    const TestSession session = TestSession::make(5);
    thread.createUdpConnection(session.userId, session.userSessionId, session.userSessionIdHash);
    thread.setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
    // The unspecified IPv6 address is meant to serve both families with one socket; the client
    // below sends to it over IPv4.
    thread.restartUdpListener(HostPort(QStringLiteral("::"), 0));
    ASSERT_TRUE(waitForBoundPort([&] { return thread.boundPort(); }));
    UdpTestClient client;
    client.send(clientDatagram(session, UdpPingRequest(8)), thread.boundPort());
    const std::optional<QNetworkDatagram> datagram = client.receive();
    ASSERT_TRUE(datagram);
    // Depending on the socket, an IPv4 sender may be given as such or in its IPv4-mapped IPv6
    // form; the tolerant comparison takes the two as equal.
    EXPECT_TRUE(datagram->senderAddress().isEqual(QHostAddress(QHostAddress::LocalHost),
                                                  QHostAddress::TolerantConversion));
    EXPECT_TRUE(openServerDatagram(datagram->data(), session));
}

TEST(UdpPeerTest, AnIndependentClientGetsItsPingAnswered)
{
    // QProcess starts its child in a way that hides the main thread's later locks from ThreadSanitizer, which then
    // reports the processor's hand-overs as races; the other builds run this peer.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "child processes are not started under ThreadSanitizer";
    // Importing the module tests the interpreter and the module in one go. Either may be absent on
    // a machine, so the test is then skipped and does not fail.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import cryptography")});
    // waitForFinished is also false when the program could not be started. The exit status comes
    // before the exit code, which means nothing after a crash.
    if (!probe.waitForFinished(waitCeilingMs(30000)) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        GTEST_SKIP() << "python3 with the cryptography module is not installed";

    UdpDatagramProcessor processor(nullptr);
    const TestSession session = TestSession::make(5);
    processor.createUdpConnection(session.userId, session.userSessionId, session.userSessionIdHash);
    processor.setUdpConnectionCryptKey(session.userSessionId, session.udpCryptKey);
    processor.restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
    ASSERT_TRUE(waitForBoundPort([&] { return processor.boundPort(); }));

    // The other tests build and open datagrams with the project's own helpers, so a mistake made
    // alike on both sides would go unseen there. This script makes the datagram and reads the
    // answer by itself.
    QProcess peer;
    // Brings the script's error output into the text that a failed check prints.
    peer.setProcessChannelMode(QProcess::MergedChannels);
    // The key and the session id are raw bytes, which may include zeros, so they are passed as
    // hex.
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(TESMAR_TEST_DATA_DIR "/udp_peer.py"), QStringLiteral("--port"),
                QString::number(processor.boundPort()), QStringLiteral("--key"),
                QString::fromLatin1(session.udpCryptKey.toHex()), QStringLiteral("--session-id"),
                QString::fromLatin1(session.userSessionId.toHex()), QStringLiteral("--request-id"),
                QStringLiteral("3141592")});
    // Blocks this thread and its event loop, but the ping is still answered, because the processor
    // works on a thread of its own.
    ASSERT_TRUE(peer.waitForFinished(waitCeilingMs(60000)));
    const QString output = QString::fromUtf8(peer.readAll());
    EXPECT_EQ(peer.exitCode(), 0) << output.toStdString();
    // The exit code alone would not show which answer came; the printed id has to be the one that
    // was asked for.
    EXPECT_TRUE(output.contains(QStringLiteral("UdpPingResponse request_id=3141592 error=none")))
        << output.toStdString();
}
