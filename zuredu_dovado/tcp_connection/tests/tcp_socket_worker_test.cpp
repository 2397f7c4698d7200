#include "append_attachment_chunk_request.h"
#include "camera_snapshot_broadcast.h"
#include "commit_gate.h"
#include "data_frame.h"
#include "handshake_request.h"
#include "shared_outgoing_message.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "log_capture.h"
#include "output_budget.h"
#include "room_picture_changed_event.h"
#include "server_error_event.h"
#include "socket_output_queue.h"
#include "tcp_connection_fixture.h"
#include "tcp_connection_list.h"
#include "tcp_ping_response.h"
#include "users_by_user_ids_request.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>

#include <zlib.h>

using client_server_protocol::AppendAttachmentChunkRequest;
using client_server_protocol::CameraSnapshotBroadcast;
using client_server_protocol::HandshakeRequest;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::RoomPictureChangedEvent;
using client_server_protocol::ServerErrorEvent;
using client_server_protocol::TcpPingResponse;
using tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads;
using tcp_connection_impl::TcpSocketWorker;

namespace {

constexpr auto kMark = NetworkMessageType::NetworkMessageWithCompressedArgsDataMark;

HandshakeRequest handshake(bool allowCompression)
{
    QList<NetworkMessageType> types{NetworkMessageType::HandshakeRequest, NetworkMessageType::ServerErrorEvent};
    if (allowCompression)
        types.append(kMark);
    return HandshakeRequest(1, 7, HostPort("127.0.0.1", 1), types);
}

QByteArray frame(const QString &explanation)
{
    return DataFrame(ServerErrorEvent(explanation).toByteArray(false)).toByteArray();
}

bool isCompressed(const QByteArray &payload)
{
    return payload.size() >= 2 && qFromLittleEndian<quint16>(payload.constData()) == quint16(kMark);
}

// A frame header that announces more than any reader takes.
QByteArray oversizedHeader()
{
    QByteArray header(DataFrame::Signature, DataFrame::SignatureSize);
    header.resize(DataFrame::HeaderSize);
    qToLittleEndian<qint32>(DataFrame::MaxDataLength + 1, header.data() + 8);
    qToLittleEndian<qint32>(0, header.data() + 12);
    return header;
}

// Letters in a pattern that compression would not make small either.
QString letters(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(u'a' + char16_t(i * 7919 % 26));
    return text;
}

// An event that counts its live instances: whether the server still holds a message it sent.
class CountedEvent : public ServerErrorEvent
{
public:
    explicit CountedEvent(const QString &explanation)
        : ServerErrorEvent(explanation)
    {
        ++s_live;
    }
    ~CountedEvent() override { --s_live; }
    CountedEvent(const CountedEvent &) = delete;
    CountedEvent &operator=(const CountedEvent &) = delete;

    static inline std::atomic<int> s_live{0};
};

class TcpSocketWorkerTest : public TcpConnectionFixture
{
protected:
    // Clients that do not read (each keeps a kilobyte, the system's buffers the rest), and their connections ready
    // for broadcasts.
    TcpConnectionList connectClientsThatDoNotRead(int count, QList<FramedTestClient *> *clients)
    {
        TcpConnectionList connections;
        for (int i = 0; i < count; ++i) {
            clients->append(connectClient(1024));
            connections.append(connectionAt(m_connections.size() - 1));
            connections.last()->setClientProtocolVersion(1);
        }
        return connections;
    }

    // Once the clients have gone, every connection and worker is gone and the output budget holds what it did
    // before: nothing queued for them is kept.
    void expectAllLetGoAfterAborting(const QList<FramedTestClient *> &clients, qint64 heldBefore)
    {
        for (FramedTestClient *client : clients)
            client->abort();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_pool->connectionCount() == 0 && TcpSocketWorker::liveCount() == 0; }, waitMsec()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return OutputBudget::held() == heldBefore; }, waitMsec()))
            << OutputBudget::held() - heldBefore;
    }

    // count clients past their handshakes, every other one taking compression from the first on, and their
    // connections, which broadcasts reach.
    bool connectForBroadcasts(int count, QList<FramedTestClient *> *clients, TcpConnectionList *connections)
    {
        for (int i = 0; i < count; ++i) {
            clients->append(connectClient());
            connections->append(connectionAt(i));
            connectionAt(i)->setClientProtocolVersion(1);
            clients->last()->send(handshake(i % 2 == 0));
        }
        return waitForReceived(count);
    }
};

} // namespace

TEST_F(TcpSocketWorkerTest, MessagesGoBothWaysAndCompressionFollowsTheLastHandshake)
{
    FramedTestClient *client = connectClient();
    TcpConnection *connection = connectionAt(0);
    const QString big(2000, QChar('x'));

    // Each step: the handshake the client sends (if any), then whether the big answer comes compressed.
    const struct {
        int handshake; // -1 none, 0 without the mark, 1 with it
        bool compressed;
    } steps[] = {{-1, false}, {1, true}, {0, false}, {1, true}};

    qsizetype received = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.handshake);
        if (step.handshake >= 0) {
            client->send(handshake(step.handshake == 1));
            ASSERT_TRUE(waitForReceived(++received));
            EXPECT_EQ(m_received.last().type, int(NetworkMessageType::HandshakeRequest));
            EXPECT_EQ(m_received.last().connection, connection);
        }
        client->send(ServerErrorEvent("ping"));
        ASSERT_TRUE(waitForReceived(++received));
        EXPECT_EQ(m_received.last().explanation, "ping");

        const qsizetype before = client->payloads().size();
        connection->sendToClient(ServerErrorEvent(big));
        ASSERT_TRUE(client->waitForPayloads(before + 1));
        EXPECT_EQ(isCompressed(client->payloads().last()), step.compressed);
        EXPECT_EQ(client->explanationAt(before), big);
    }
}

// What a connection is given leaves in the order given, whether it waited for a commit or went at once: both go to
// the worker as posted batches. What a rolled-back turn announced goes nowhere.
TEST_F(TcpSocketWorkerTest, MessagesLeaveInTheOrderGivenWhetherHeldForACommitOrNot)
{
    FramedTestClient *client = connectClient();
    TcpConnection *connection = connectionAt(0);
    const auto send = [connection](const char *text) { connection->sendToClient(ServerErrorEvent(text)); };
    send("1");
    CommitGate::hold({});
    send("2");
    send("3");
    CommitGate::release();
    send("4");
    CommitGate::hold({});
    send("rolled back");
    CommitGate::discard();
    send("5");
    // The rolled-back one would have come before the last.
    ASSERT_TRUE(client->waitForPayloads(5));
    ASSERT_EQ(client->payloads().size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client->explanationAt(i), QString::number(i + 1));
}

// A broadcast encodes its message once for the clients that take compression and once for those that do not,
// however many clients there are of each kind; every client gets the form it asked for.
TEST_F(TcpSocketWorkerTest, ABroadcastIsEncodedOncePerFormAndSharedByAllConnections)
{
    const QString big(2000, QChar('x'));
    const QString small(QStringLiteral("small"));
    QList<FramedTestClient *> clients;
    TcpConnectionList connections;
    ASSERT_TRUE(connectForBroadcasts(6, &clients, &connections));

    const qint64 plainSize = DataFrame(ServerErrorEvent(big).toByteArray(false)).toByteArray().size();
    const qint64 compressedSize = DataFrame(ServerErrorEvent(big).toByteArray(true)).toByteArray().size();
    const qint64 smallSize = frame(small).size();
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    connections.sendToClients(ServerErrorEvent(big));
    connections.sendToClients(ServerErrorEvent(small));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(clients[i]->waitForPayloads(2));
        EXPECT_EQ(isCompressed(clients[i]->payloads()[0]), i % 2 == 0);
        EXPECT_EQ(clients[i]->explanationAt(0), big);
        EXPECT_EQ(clients[i]->explanationAt(1), small);
    }
    EXPECT_EQ(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore, plainSize + compressedSize + 2 * smallSize);
}

// A picture's event is encoded on the pool, not by a worker; what follows it for a connection, whether its own
// message or another broadcast, waits behind it in order, and so does a second picture sent before the first is
// encoded: every client sees the later picture last, in the form it asked for.
TEST_F(TcpSocketWorkerTest, APictureIsEncodedOnThePoolAndWhatFollowsKeepsItsPlace)
{
    QList<FramedTestClient *> clients;
    TcpConnectionList connections;
    ASSERT_TRUE(connectForBroadcasts(4, &clients, &connections));

    const auto picture = [](char fill, int size) {
        return RoomPictureChangedEvent(RoomPicture(7, QByteArray(size, fill), RoomPictureProperties(), 1, 2));
    };
    ASSERT_TRUE(SharedOutgoingMessage::isEncodedOnPool(picture('a', 1)));
    connections.sendToClients(picture('a', 6 * 1024 * 1024));
    for (TcpConnection *connection : connections)
        connection->sendToClient(ServerErrorEvent(QStringLiteral("own")));
    connections.sendToClients(ServerErrorEvent(QStringLiteral("shared")));
    connections.sendToClients(picture('b', 1000));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(clients[i]->waitForPayloads(4));
        const QList<QByteArray> &payloads = clients[i]->payloads();
        ASSERT_EQ(payloads.size(), 4);
        EXPECT_EQ(isCompressed(payloads[0]), i % 2 == 0);
        const auto pictureAt = [&](qsizetype at) {
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payloads[at]));
            const auto *event = dynamic_cast<const RoomPictureChangedEvent *>(message.get());
            return event == nullptr ? QByteArray("not a picture") : event->roomPicture().imageData().left(1);
        };
        EXPECT_EQ(pictureAt(0), "a");
        EXPECT_EQ(clients[i]->explanationAt(1), "own");
        EXPECT_EQ(clients[i]->explanationAt(2), "shared");
        EXPECT_EQ(pictureAt(3), "b");
    }
}

// A large broadcast to clients that do not read is held once in all: each connection's queue shares its frame, and
// each socket is fed a slice at a time, so what the process holds for them grows by one frame and a slice or two
// per connection, not by a frame per connection. Once they read, each gets it whole, and once they are gone the
// account is back where it was.
TEST_F(TcpSocketWorkerTest, ABroadcastThatIsNotReadIsHeldOnceAndFedInSlices)
{
    constexpr int kClients = 8;
    const QString text = letters(4 * 1024 * 1024);
    const qint64 heldBefore = OutputBudget::held();
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(kClients, &clients);
    const qint64 frameSize = frame(text).size();
    connections.sendToClients(ServerErrorEvent(text));
    qint64 heldPeak = 0;
    const auto sample = [&] { heldPeak = std::max(heldPeak, OutputBudget::held() - heldBefore); };
    // Every worker has queued the frame and fed its socket; the sockets drain into the system's buffers meanwhile.
    handlePostedEventsOfSocketWorkerThreads();
    // On a busy machine the frame may come to be held only some turns later: wait for it, then watch some turns more,
    // each of which lets the clients take what they take and waits for every worker thread to handle what it has.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            sample();
            return heldPeak >= frameSize;
        },
        waitMsec()));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        handlePostedEventsOfSocketWorkerThreads();
        sample();
    }
    EXPECT_LT(heldPeak, frameSize + kClients * 3 * SocketOutputQueue::SliceSize);

    for (FramedTestClient *client : clients)
        client->setReading(true);
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(clients[i]->waitForPayloads(1));
        EXPECT_EQ(clients[i]->explanationAt(0), text);
    }
    sample();
    EXPECT_LT(heldPeak, frameSize + kClients * 3 * SocketOutputQueue::SliceSize);
    expectAllLetGoAfterAborting(clients, heldBefore);
}

// Of the messages of one key only the newest is worth sending (a camera's latest snapshot): a client that does not
// read holds the one going out and the newest one waiting, however many come meanwhile, and once it reads gets the
// last one; ordinary messages and those of another key are all kept, in their order. The replaced ones are let go.
TEST_F(TcpSocketWorkerTest, AClientThatIsBehindIsSentOnlyTheNewestMessageOfAKey)
{
    constexpr int kClients = 3;
    constexpr int kSnapshots = 20;
    const SocketOutputQueue::LatestKey camera{51, 7};
    const SocketOutputQueue::LatestKey otherCamera{51, 8};
    QString text = letters(1024 * 1024);
    const auto snapshot = [&](int i) {
        text[0] = QChar(u'A' + i);
        return ServerErrorEvent(text);
    };
    const qint64 frameSize = frame(text).size();
    const qint64 heldBefore = OutputBudget::held();
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(kClients, &clients);
    for (int i = 0; i < kSnapshots; ++i) {
        connections.sendLatestToClients(snapshot(i), camera);
        connections.sendToClients(ServerErrorEvent(QStringLiteral("plain %1").arg(i)));
    }
    connections.sendLatestToClients(ServerErrorEvent(QStringLiteral("other camera")), otherCamera);
    connections.sendToClients(ServerErrorEvent(QStringLiteral("end")));
    handlePostedEventsOfSocketWorkerThreads();
    EXPECT_LT(OutputBudget::held() - heldBefore,
              (kClients + 1) * frameSize + kClients * 3 * SocketOutputQueue::SliceSize);

    for (int c = 0; c < kClients; ++c) {
        SCOPED_TRACE(c);
        clients[c]->setReading(true);
        // What was queued before the last message has come once it has.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<QByteArray> &payloads = clients[c]->payloads();
                return !payloads.isEmpty() && payloads.last().size() < 1000
                    && clients[c]->explanationAt(payloads.size() - 1) == QStringLiteral("end");
            },
            waitMsec()));
        QStringList plain;
        QList<int> snapshots;
        for (qsizetype i = 0; i < clients[c]->payloads().size() - 1; ++i) {
            const QString explanation = clients[c]->explanationAt(i);
            if (explanation.size() == text.size())
                snapshots.append(explanation.at(0).unicode() - u'A');
            else
                plain.append(explanation);
        }
        QStringList expectedPlain;
        for (int i = 0; i < kSnapshots; ++i)
            expectedPlain.append(QStringLiteral("plain %1").arg(i));
        EXPECT_EQ(plain.filter(QStringLiteral("plain")), expectedPlain);
        EXPECT_EQ(plain.count(QStringLiteral("other camera")), 1);
        ASSERT_FALSE(snapshots.isEmpty());
        EXPECT_EQ(snapshots.last(), kSnapshots - 1);
        EXPECT_TRUE(std::is_sorted(snapshots.begin(), snapshots.end()));
        EXPECT_LT(snapshots.size(), kSnapshots / 2) << snapshots.size();
    }
    expectAllLetGoAfterAborting(clients, heldBefore);
}

// What waits for a client that does not read is the frame, counted in the output budget, and not the message it was
// made from beside it: a page of texts held decoded is twice its frame and more, which the budget never saw.
TEST_F(TcpSocketWorkerTest, WhatWaitsForASlowReaderIsItsFrameNotItsMessage)
{
    // The client stays silent for the whole case, which a busy machine may stretch.
    TcpSocketWorker::Limits limits;
    limits.pingTimeoutMsec = 4 * waitMsec();
    TcpSocketWorker::setLimits(limits);
    const qint64 heldBefore = OutputBudget::held();
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(1, &clients);
    const QString text = letters(2 * 1024 * 1024);
    const QByteArray payload = ServerErrorEvent(text).toByteArray(false);
    connections.first()->sendToClientWithDeletion(new CountedEvent(text));
    EXPECT_TRUE(QTest::qWaitFor([] { return CountedEvent::s_live.load() == 0; }, waitMsec()))
        << CountedEvent::s_live.load() << " held";
    EXPECT_GE(OutputBudget::held() - heldBefore, payload.size() - 256 * 1024);

    clients.first()->setReading(true);
    ASSERT_TRUE(clients.first()->waitForPayloads(1));
    EXPECT_EQ(clients.first()->payloads().first(), payload);
    expectAllLetGoAfterAborting(clients, heldBefore);
}

// A message shared by many connections is let go once no frame is still to be made from it: when every form its type
// has is made, or when every connection it went to has taken its frame. Until then a connection that takes the other
// form still gets it.
TEST(SharedOutgoingMessageTest, TheMessageIsLetGoOnceNoFrameIsStillToBeMadeFromIt)
{
    const auto frameOf = [](const NetworkMessage &message, bool allowCompression) {
        return DataFrame(message.toByteArray(allowCompression)).toByteArray();
    };
    const ServerErrorEvent event(letters(64 * 1024));
    {
        SCOPED_TRACE("two recipients, one of each form");
        QSharedPointer<const NetworkMessage> message(event.clone());
        const QWeakPointer<const NetworkMessage> held = message;
        const SharedOutgoingMessage shared(std::move(message));
        shared.addRecipients(2);
        EXPECT_EQ(shared.frame(false), frameOf(event, false));
        shared.recipientDone();
        EXPECT_FALSE(held.isNull());
        EXPECT_EQ(shared.frame(true), frameOf(event, true));
        EXPECT_TRUE(held.isNull());
        shared.recipientDone();
    }
    {
        SCOPED_TRACE("two recipients of one form");
        QSharedPointer<const NetworkMessage> message(event.clone());
        const QWeakPointer<const NetworkMessage> held = message;
        const SharedOutgoingMessage shared(std::move(message));
        shared.addRecipients(2);
        EXPECT_EQ(shared.frame(true), frameOf(event, true));
        shared.recipientDone();
        EXPECT_FALSE(held.isNull());
        EXPECT_EQ(shared.frame(true), frameOf(event, true));
        shared.recipientDone();
        EXPECT_TRUE(held.isNull());
    }
    {
        SCOPED_TRACE("a snapshot, whose type has one form, made as it begins to go out");
        const CameraSnapshotBroadcast snapshot(3, QByteArray(256 * 1024, 's'));
        QSharedPointer<const NetworkMessage> message(snapshot.clone());
        const QWeakPointer<const NetworkMessage> held = message;
        const SharedOutgoingMessage shared(std::move(message), SocketOutputQueue::LatestKey{51, 7});
        shared.addRecipients(3);
        EXPECT_FALSE(held.isNull());
        EXPECT_EQ(shared.frame(true), frameOf(snapshot, false));
        EXPECT_TRUE(held.isNull());
        EXPECT_EQ(shared.frame(false), frameOf(snapshot, false));
    }
}

// A camera's snapshot is encoded only when it begins to go out: one that a newer snapshot of its camera replaces while
// it waits is never encoded, so a client that takes none of them costs its thread one encoding, not one a snapshot.
// Once it reads, it gets the one that had begun and the newest, byte for byte as they were sent.
TEST_F(TcpSocketWorkerTest, ASnapshotReplacedWhileItWaitsIsNeverEncoded)
{
    constexpr int kSnapshots = 20;
    QByteArray picture(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7919 % 251);
    const auto snapshot = [&](int i) { return CameraSnapshotBroadcast(i, picture); };
    const qint64 frameSize = DataFrame(snapshot(0).toByteArray(false)).toByteArray().size();
    // Until it is encoded a snapshot counts by the size its frame will have.
    EXPECT_EQ(SharedOutgoingMessage(QSharedPointer<const NetworkMessage>(snapshot(0).clone()), {{51, 7}})
                  .expectedFrameSize(),
              frameSize);
    const qint64 heldBefore = OutputBudget::held();
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(1, &clients);
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    // The first has begun to go out before the others come.
    connections.sendLatestToClients(snapshot(0), {51, 7});
    ASSERT_TRUE(QTest::qWaitFor([&] { return clients.first()->bytesWaiting() > 0; }, waitMsec()));
    for (int i = 1; i < kSnapshots; ++i) {
        connections.sendLatestToClients(snapshot(i), {51, 7});
        handlePostedEventsOfSocketWorkerThreads();
    }
    // The first one has begun to go out; the one waiting behind it is not encoded until it begins too.
    EXPECT_EQ(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore, frameSize);

    connections.sendToClients(ServerErrorEvent(QStringLiteral("end")));
    handlePostedEventsOfSocketWorkerThreads();
    clients.first()->setReading(true);
    ASSERT_TRUE(clients.first()->waitForPayloads(3));
    ASSERT_EQ(clients.first()->payloads().size(), 3);
    EXPECT_EQ(clients.first()->payloads().at(0), snapshot(0).toByteArray(false));
    EXPECT_EQ(clients.first()->payloads().at(1), snapshot(kSnapshots - 1).toByteArray(false));
    EXPECT_EQ(clients.first()->explanationAt(2), QStringLiteral("end"));
    EXPECT_EQ(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore,
              2 * frameSize + frame(QStringLiteral("end")).size());
    expectAllLetGoAfterAborting(clients, heldBefore);
}

// Snapshots of many cameras wait unencoded behind the one going out; connections that end meanwhile, by their
// clients or by the server (which writes the last of a connection's output as it closes), let each of them go with
// the output budget's count of it, encoded or not.
TEST_F(TcpSocketWorkerTest, SnapshotsWaitingUnencodedGoWithTheirConnection)
{
    constexpr int kClients = 3;
    constexpr int kCameras = 4;
    constexpr int kRounds = 5;
    const QByteArray picture(1024 * 1024, 'p');
    const auto camera = [](int c) { return SocketOutputQueue::LatestKey{51, 7 + c}; };
    const qint64 frameSize = DataFrame(CameraSnapshotBroadcast(0, picture).toByteArray(false)).toByteArray().size();
    const qint64 heldBefore = OutputBudget::held();
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(kClients, &clients);
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    connections.sendLatestToClients(CameraSnapshotBroadcast(0, picture), camera(0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(clients.cbegin(), clients.cend(), [](auto *c) { return c->bytesWaiting() > 0; }); },
        waitMsec()));
    for (int round = 0; round < kRounds; ++round) {
        for (int c = 0; c < kCameras; ++c) {
            if (round > 0 || c > 0)
                connections.sendLatestToClients(CameraSnapshotBroadcast(c, picture), camera(c));
        }
    }
    handlePostedEventsOfSocketWorkerThreads();
    // The one going out, its frame shared by the three; the others wait as they came.
    EXPECT_EQ(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore, frameSize);
    EXPECT_GE(OutputBudget::held() - heldBefore, kCameras * frameSize);

    clients.at(0)->abort();
    connections.at(1)->deleteLater();
    expectAllLetGoAfterAborting(clients, heldBefore);
}

// Each stream goes out as it is cut: as the connection's first bytes, on which the listener hands the socket over and
// whose frame's signature may come in pieces, and behind a whole frame on a connection already handed over.
TEST_F(TcpSocketWorkerTest, FramesAreCutFromAnyStream)
{
    const QByteArray a = frame("a");
    const QByteArray b = frame("b");
    QByteArray damaged = frame("damaged");
    damaged[DataFrame::HeaderSize] = 'X'; // its checksum no longer fits
    QList<QByteArray> byteByByte;
    for (qsizetype i = 0; i < DataFrame::HeaderSize; ++i)
        byteByByte.append(a.mid(i, 1));
    byteByByte.append(a.mid(DataFrame::HeaderSize));
    const QByteArray signature(DataFrame::Signature, DataFrame::SignatureSize);
    const struct {
        const char *name;
        QList<QByteArray> chunks;
        QStringList expected;
        bool mayOpen; // the listener takes it for the framed protocol
    } cases[] = {
        {"split frame", {a.left(3), a.mid(3, 10), a.mid(13)}, {"a"}, true},
        {"header byte by byte", byteByByte, {"a"}, true},
        {"two frames in one segment", {a + b}, {"a", "b"}, true},
        {"garbage before the signature", {"garbage VIZIRE" + a}, {"a"}, false},
        {"oversized length", {oversizedHeader() + a}, {"a"}, true},
        {"signature twice", {signature + a}, {"a"}, true},
        {"signature twice, in pieces", {signature + a.left(4), a.mid(4, 8), a.mid(12)}, {"a"}, true},
        {"damaged checksum", {damaged + b}, {"b"}, true},
    };
    for (const bool first : {true, false}) {
        for (const auto &c : cases) {
            if (first && !c.mayOpen)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (first ? ", first bytes" : ", behind a frame"));
            m_received.clear();
            QStringList expected = c.expected;
            FramedTestClient *client = nullptr;
            if (first) {
                m_clients.append(std::make_shared<FramedTestClient>(m_listener->serverPort()));
                client = m_clients.last().get();
                ASSERT_TRUE(client->waitForEncrypted());
            } else {
                client = connectClient();
                client->send(ServerErrorEvent("before")); // goes on from the signature that opened the connection
                expected.prepend("before");
                ASSERT_TRUE(waitForReceived(1));
            }
            client->sendChunks(c.chunks);
            // Every whole frame is taken without waiting for further bytes, those behind a damaged one too.
            ASSERT_TRUE(waitForReceived(expected.size()));
            client->send(ServerErrorEvent("end"));
            ASSERT_TRUE(waitForReceived(expected.size() + 1));
            QStringList explanations;
            for (const Received &received : std::as_const(m_received))
                explanations.append(received.explanation);
            EXPECT_EQ(explanations, expected + QStringList{"end"});
            EXPECT_TRUE(client->isConnected());
        }
    }
}

// Before login compressed arguments inflate only to the small bound, the handshake's too, which is then taken like
// any other; once the connection has logged in they inflate to the frame limit.
TEST_F(TcpSocketWorkerTest, CompressedArgumentsInflateFurtherOnceLoggedIn)
{
    FramedTestClient *client = connectClient();
    TcpConnection *connection = connectionAt(0);
    const QString small(1000, QChar('c'));
    const QString large(70000, QChar('L')); // its arguments inflate beyond 64 KiB

    client->send(handshake(true), true);
    client->send(ServerErrorEvent(small), true);
    ASSERT_TRUE(waitForReceived(2));
    EXPECT_EQ(m_received[0].type, int(NetworkMessageType::HandshakeRequest));
    EXPECT_EQ(m_received[1].explanation, small);

    auto log = capture(QtCriticalMsg);
    client->send(ServerErrorEvent(large), true);
    client->send(ServerErrorEvent("after"));
    ASSERT_TRUE(waitForReceived(3));
    EXPECT_EQ(m_received.last().explanation, "after");
    EXPECT_TRUE(log->contains(QtCriticalMsg, "Compressed args too long: 70005")) << log->text().toStdString();
    EXPECT_TRUE(log->contains(QtCriticalMsg, "Cannot create NetworkMessage from DataFrame."));

    connection->setUserSessionId(QByteArray(16, 's'));
    client->send(ServerErrorEvent(large), true);
    ASSERT_TRUE(waitForReceived(4));
    EXPECT_EQ(m_received.last().explanation, large);
}

// A long frame of a connection that has logged in is decoded on the pool, off the worker's thread: the frames behind
// it wait for it, so the messages keep their order, and one that cannot be decoded is refused as on the thread.
TEST_F(TcpSocketWorkerTest, ALongFrameDecodedOffTheThreadKeepsItsPlaceAndIsRefusedLikeAnyOther)
{
    FramedTestClient *client = connectClient();
    connectionAt(0)->setUserSessionId(QByteArray(16, 's'));
    client->send(handshake(true));
    ASSERT_TRUE(waitForReceived(1));
    const QString longText(20000, QChar('L')); // 40 KB of arguments, sent uncompressed
    // Compressed arguments that do not inflate, behind a declared length of 100 bytes.
    QByteArray undecodable(8, '\0');
    qToLittleEndian<quint16>(quint16(kMark), undecodable.data());
    qToLittleEndian<quint16>(quint16(NetworkMessageType::ServerErrorEvent), undecodable.data() + 2);
    qToBigEndian<quint32>(100, undecodable.data() + 4);
    undecodable += QByteArray(30000, 'x');
    ASSERT_GT(undecodable.size(), TcpSocketWorker::DecodedOnPoolPayloadSize);

    auto log = capture(QtCriticalMsg);
    client->send(ServerErrorEvent(longText));
    client->send(ServerErrorEvent("after the long one"));
    client->sendRaw(DataFrame(undecodable).toByteArray());
    client->send(ServerErrorEvent("after the undecodable one"));
    ASSERT_TRUE(waitForReceived(4));
    QStringList explanations;
    for (const Received &received : std::as_const(m_received).mid(1))
        explanations.append(received.explanation);
    EXPECT_EQ(explanations, (QStringList{longText, "after the long one", "after the undecodable one"}));
    EXPECT_TRUE(log->contains(QtCriticalMsg, "Cannot create NetworkMessage from DataFrame.")) << log->text().toStdString();
    EXPECT_TRUE(client->isConnected());
}

// An upload's chunk is decoded on the connection's thread whatever its length (its decoding copies its bytes): it
// does not wait for the decoding pool, which other users' long lists may keep busy, chunk after chunk.
TEST_F(TcpSocketWorkerTest, AnUploadsLongChunkDoesNotWaitForTheDecodingPool)
{
    FramedTestClient *client = connectClient();
    connectionAt(0)->setUserSessionId(QByteArray(16, 's'));
    client->send(handshake(true));
    ASSERT_TRUE(waitForReceived(1));
    QThreadPool *pool = TcpSocketWorker::decodingPool();
    const int threads = pool->maxThreadCount();
    QSemaphore held;
    QSemaphore release;
    // The holding tasks reach both semaphores until they return: they are let go and waited for before these go,
    // however the test ends.
    const auto freeThePool = qScopeGuard([&] {
        release.release(threads);
        pool->waitForDone();
    });
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            held.release();
            release.acquire();
        });
    }
    ASSERT_TRUE(held.tryAcquire(threads, waitMsec()));
    const AppendAttachmentChunkRequest chunk(2, 3, 0, QByteArray(64 * 1024, 'c'));
    ASSERT_GT(chunk.toByteArray(false).size(), TcpSocketWorker::DecodedOnPoolPayloadSize);
    client->send(chunk);
    ASSERT_TRUE(waitForReceived(2));
    EXPECT_EQ(m_received.at(1).type, int(NetworkMessageType::AppendAttachmentChunkRequest));
}

// What decoding costs is what the arguments inflate to, not what arrived: a logged-in connection's frame whose
// compressed arguments inflate past the pool's size (as declared, or further than declared) is decoded on the pool,
// and so is a frame that only begins like an upload's chunk; a real chunk and a short compressed frame are not.
TEST_F(TcpSocketWorkerTest, WhatAFrameInflatesToDecidesWhereItIsDecoded)
{
    const QString longText(20000, QChar('L'));
    const QByteArray compressedLong = ServerErrorEvent(longText).toByteArray(true);
    ASSERT_LT(compressedLong.size(), TcpSocketWorker::DecodedOnPoolPayloadSize);
    ASSERT_EQ(qFromLittleEndian<quint16>(compressedLong.constData()), quint16(kMark));
    QByteArray understated = compressedLong;
    qToBigEndian<quint32>(100, understated.data() + 4);
    // A chunk's type ahead of the arguments of another request: thousands of small elements.
    FlatSet<qint64> ids;
    for (qint64 id = 1; id <= 3000; ++id)
        ids.insert(id);
    QByteArray notAChunk = client_server_protocol::UsersByUserIdsRequest(2, ids).toByteArray(false);
    ASSERT_GT(notAChunk.size(), TcpSocketWorker::DecodedOnPoolPayloadSize);
    qToLittleEndian<quint16>(quint16(NetworkMessageType::AppendAttachmentChunkRequest), notAChunk.data());
    const QByteArray chunk = AppendAttachmentChunkRequest(2, 3, 0, QByteArray(64 * 1024, 'c')).toByteArray(false);
    const QByteArray compressedShort = ServerErrorEvent(QString(2000, QChar('s'))).toByteArray(true);
    ASSERT_EQ(qFromLittleEndian<quint16>(compressedShort.constData()), quint16(kMark));

    const struct {
        const char *label;
        QByteArray payload;
        bool isDecodedOnPool;
        // The request's type, or -1 for a frame refused as malformed.
        int receivedType;
    } rows[] = {
        {"compressed, declaring 40 KB", compressedLong, true, int(NetworkMessageType::ServerErrorEvent)},
        {"compressed, declaring 100 bytes", understated, true, int(NetworkMessageType::ServerErrorEvent)},
        {"a chunk's type ahead of thousands of elements", notAChunk, true, -1},
        {"an upload's chunk of 64 KiB", chunk, false, int(NetworkMessageType::AppendAttachmentChunkRequest)},
        {"compressed, 4 KB", compressedShort, false, int(NetworkMessageType::ServerErrorEvent)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        m_received.clear();
        FramedTestClient *client = connectClient();
        m_connections.last()->setUserSessionId(QByteArray(16, 's'));
        client->send(handshake(true));
        ASSERT_TRUE(waitForReceived(1));
        const qint64 onPoolBefore = TcpSocketWorker::payloadsDecodedOnPool();
        client->sendRaw(DataFrame(row.payload).toByteArray());
        client->send(ServerErrorEvent("after"));
        ASSERT_TRUE(waitForReceived(row.receivedType >= 0 ? 3 : 2));
        EXPECT_EQ(m_received.last().explanation, "after");
        if (row.receivedType >= 0) {
            EXPECT_EQ(m_received.at(1).type, row.receivedType);
        }
        EXPECT_EQ(TcpSocketWorker::payloadsDecodedOnPool() - onPoolBefore, row.isDecodedOnPool ? 1 : 0);
    }
}

TEST_F(TcpSocketWorkerTest, CompressionBombIsRefusedAndTheConnectionGoesOn)
{
    // Zeros behind a declared length of 100 bytes, inflating one byte past the connection's bound: the bound of a
    // connection that has logged in is the frame limit, of one that has not 64 KiB.
    const struct {
        bool loggedIn;
        qsizetype zeros;
        const char *line;
    } cases[] = {
        {true, DataFrame::MaxDataLength + 1, "Compressed args inflate beyond 8388608 bytes"},
        {false, 65537, "Compressed args inflate beyond 65536 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.loggedIn);
        m_received.clear();
        FramedTestClient *client = connectClient();
        if (c.loggedIn)
            m_connections.last()->setUserSessionId(QByteArray(16, 's'));
        client->send(handshake(true));
        ASSERT_TRUE(waitForReceived(1));

        const QByteArray zeros(c.zeros, '\0');
        uLongf size = compressBound(static_cast<uLong>(zeros.size()));
        QByteArray deflated(static_cast<qsizetype>(size), Qt::Uninitialized);
        ASSERT_EQ(compress(reinterpret_cast<Bytef *>(deflated.data()), &size,
                           reinterpret_cast<const Bytef *>(zeros.constData()), static_cast<uLong>(zeros.size())),
                  Z_OK);
        deflated.resize(static_cast<qsizetype>(size));
        QByteArray payload(8, '\0');
        qToLittleEndian<quint16>(quint16(kMark), payload.data());
        qToLittleEndian<quint16>(quint16(NetworkMessageType::ServerErrorEvent), payload.data() + 2);
        qToBigEndian<quint32>(100, payload.data() + 4);
        payload += deflated;

        auto log = capture(QtCriticalMsg);
        client->sendRaw(DataFrame(payload).toByteArray());
        client->send(ServerErrorEvent("after"));
        ASSERT_TRUE(waitForReceived(2));
        EXPECT_EQ(m_received.last().explanation, "after");
        EXPECT_TRUE(log->contains(QtCriticalMsg, c.line)) << log->text().toStdString();
        EXPECT_TRUE(log->contains(QtCriticalMsg, "Cannot create NetworkMessage from DataFrame."));
    }
}

TEST_F(TcpSocketWorkerTest, ClientThatDoesNotReadIsAbortedPastTheOutBufferLimit)
{
    TcpSocketWorker::Limits limits;
    limits.outBufferLimit = 4 * 1024 * 1024;
    // Only the cut may close it: on a slow, busy machine the chunks take longer than the ping and stall timeouts.
    limits.pingTimeoutMsec = 24 * 3600 * 1000;
    limits.stalledOutputTimeoutMsec = 24 * 3600 * 1000;
    TcpSocketWorker::setLimits(limits);
    connectClient(1024);
    QPointer<TcpConnection> connection = connectionAt(0);
    const ServerErrorEvent chunk(QString(256 * 1024, QChar('z')));

    auto log = capture(QtCriticalMsg);
    // Loopback buffers take some megabytes before the socket's own buffer starts to grow. Each chunk is sent once
    // the worker has encoded the one before, so however slowly it runs no pile of chunks waits behind the abort.
    for (int i = 0; i < 400 && connection; ++i) {
        const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
        connection->sendToClient(chunk);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return connection.isNull() || SharedOutgoingMessage::totalEncodedBytes() > encodedBefore; },
            waitMsec()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection.isNull(); }, waitMsec()));
    EXPECT_EQ(m_pool->connectionCount(), 0);
    EXPECT_EQ(m_destroyedCount, 1);
    EXPECT_TRUE(log->contains(QtCriticalMsg, "m_outBuffer is full")) << log->text().toStdString();
}

// A connection that goes while its worker still decodes its client's frames takes the messages decoded before, in
// order, and none after: what its worker posted to it goes with it.
TEST_F(TcpSocketWorkerTest, AConnectionGoneWhileItsClientSendsTakesNoMoreMessages)
{
    FramedTestClient *client = connectClient();
    QPointer<TcpConnection> connection = connectionAt(0);
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i)
        client->send(ServerErrorEvent(QString::number(i)));
    m_onMessage = [&](const NetworkMessage &, TcpConnection *) {
        if (m_received.size() == 10 && connection)
            connection->deleteLater();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_destroyedCount == 1 && TcpSocketWorker::liveCount() == 0; },
                                waitMsec()));

    const qsizetype taken = m_received.size();
    EXPECT_GE(taken, 10);
    EXPECT_LT(taken, kFrames);
    for (qsizetype i = 0; i < taken; ++i)
        EXPECT_EQ(m_received.at(i).explanation, QString::number(i));
    QCoreApplication::processEvents(); // anything still posted for the connection would come now
    EXPECT_EQ(m_received.size(), taken);
}

TEST_F(TcpSocketWorkerTest, SilentClientIsDroppedAfterThePingTimeout)
{
    // Stretched with the other durations of the tests: a slow machine must not delay the talking client's pings
    // past it. A busy machine can starve the test's thread or a worker for a second or two between two pings.
    TcpSocketWorker::Limits limits;
    limits.pingTimeoutMsec = waitCeilingMs(2000);
    TcpSocketWorker::setLimits(limits);
    FramedTestClient *talking = connectClient();
    FramedTestClient *silent = connectClient();
    QPointer<TcpConnection> silentConnection = connectionAt(1);

    auto log = capture(QtDebugMsg);
    // The talking client pings far more often than the timeout until the silent one, which says nothing, is gone.
    QDeadlineTimer deadline(waitMsec());
    while (silentConnection && !deadline.hasExpired()) {
        talking->send(ServerErrorEvent("ping"));
        // The pause between two pings, cut short once the silent client is gone.
        static_cast<void>(QTest::qWaitFor([&] { return silentConnection.isNull(); }, 100));
    }
    ASSERT_TRUE(silentConnection.isNull());
    EXPECT_TRUE(silent->waitForDisconnected());
    EXPECT_TRUE(log->contains(QtDebugMsg, "Ping timeout; timeout:")) << log->text().toStdString();
    EXPECT_EQ(m_pool->connectionCount(), 1);
    EXPECT_TRUE(talking->isConnected());
}

// A client that says it will send nothing more and takes none of its output does not keep its connection, though
// the socket, closing, has output it could wait to write for ever.
TEST_F(TcpSocketWorkerTest, AClientThatHalfClosesAndReadsNothingIsDropped)
{
    TcpSocketWorker::Limits limits;
    limits.pingTimeoutMsec = waitCeilingMs(2000);
    TcpSocketWorker::setLimits(limits);
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(1, &clients);
    QPointer<TcpConnection> connection = connections.first();
    connections.sendToClients(ServerErrorEvent(letters(1024 * 1024)));
    handlePostedEventsOfSocketWorkerThreads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clients.first()->bytesWaiting() > 0; }, waitMsec()));
    clients.first()->shutdownOutput();
    EXPECT_TRUE(QTest::qWaitFor([&] { return connection.isNull() && TcpSocketWorker::liveCount() == 0; }, waitMsec()));
}

// A small answer goes ahead of the snapshots of a key that wait and have not begun, never ahead of the one going
// out nor of anything else: a client behind on a camera hears its ping's answer after the snapshot it is being sent,
// not after the next one too; an event keeps its place behind the snapshots, and the answer after it behind it. The
// same for frames of a key encoded as they come and for a camera's snapshots, which wait unencoded.
TEST_F(TcpSocketWorkerTest, ASmallAnswerGoesAheadOfTheWaitingSnapshotsOfAKeyAndOfNothingElse)
{
    const SocketOutputQueue::LatestKey camera{51, 7};
    QString text = letters(1024 * 1024);
    const QByteArray picture = text.toLatin1();
    for (const bool isCameraSnapshot : {false, true}) {
        SCOPED_TRACE(isCameraSnapshot ? "camera snapshots" : "frames of a key");
        const auto sendSnapshot = [&](const TcpConnectionList &connections, int i) {
            text[0] = QChar(u'A' + i);
            if (isCameraSnapshot)
                connections.sendLatestToClients(CameraSnapshotBroadcast(i, picture), camera);
            else
                connections.sendLatestToClients(ServerErrorEvent(text), camera);
        };
        QList<FramedTestClient *> clients;
        const TcpConnectionList connections = connectClientsThatDoNotRead(1, &clients);
        TcpConnection *connection = connections.first();
        // The first has begun to go out before the next come: they wait, and the last replaces the one before.
        sendSnapshot(connections, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clients.first()->bytesWaiting() > 0; }, waitMsec()));
        for (int i = 1; i < 3; ++i)
            sendSnapshot(connections, i);
        connection->sendToClient(TcpPingResponse(1, 10, 20));
        connections.sendToClients(ServerErrorEvent(QStringLiteral("event")));
        connection->sendToClient(TcpPingResponse(2, 10, 20));
        handlePostedEventsOfSocketWorkerThreads();

        clients.first()->setReading(true);
        ASSERT_TRUE(clients.first()->waitForPayloads(5));
        QStringList order;
        for (const QByteArray &payload : clients.first()->payloads()) {
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
            if (const auto *answer = dynamic_cast<const TcpPingResponse *>(message.get()))
                order.append(QStringLiteral("answer %1").arg(answer->requestId()));
            else if (const auto *snapshot = dynamic_cast<const CameraSnapshotBroadcast *>(message.get()))
                order.append(QChar(char16_t(u'A' + snapshot->userId())));
            else if (const auto *event = dynamic_cast<const ServerErrorEvent *>(message.get()))
                order.append(event->explanation().size() == text.size() ? QString(event->explanation().at(0))
                                                                        : event->explanation());
        }
        EXPECT_EQ(order, QStringList({"A", "answer 1", "C", "event", "answer 2"}));
        clients.first()->abort();
    }
}

// The system keeps little of a connection's output that it has not sent: a client behind on a camera hears its
// ping's answer after the snapshot it is being sent, not after the megabytes of older ones the system's send buffer
// would have taken meanwhile, where no newer one replaces them and no answer passes them.
TEST_F(TcpSocketWorkerTest, TheSystemHoldsLittleOfASlowClientsSnapshotsAheadOfItsAnswer)
{
    constexpr int kSnapshots = 16;
    const SocketOutputQueue::LatestKey camera{51, 7};
    // Larger than what the system keeps unsent and what a client's receive window holds before it reads, together.
    QString text = letters(256 * 1024);
    const auto snapshot = [&](int i) {
        text[0] = QChar(u'A' + i);
        return ServerErrorEvent(text);
    };
    QList<FramedTestClient *> clients;
    const TcpConnectionList connections = connectClientsThatDoNotRead(1, &clients);
    // One at a time, the worker feeding the system between them as the client's buffers and the system's take it.
    for (int i = 0; i < kSnapshots; ++i) {
        connections.sendLatestToClients(snapshot(i), camera);
        for (int turn = 0; turn < 4; ++turn) {
            handlePostedEventsOfSocketWorkerThreads();
            QCoreApplication::processEvents();
        }
    }
    connections.first()->sendToClient(TcpPingResponse(1, 10, 20));
    handlePostedEventsOfSocketWorkerThreads();

    clients.first()->setReading(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(clients.first()->payloads().begin(), clients.first()->payloads().end(),
                               [](const QByteArray &payload) { return payload.size() < 1000; });
        },
        waitMsec()));
    QString ahead;
    for (qsizetype i = 0; clients.first()->payloads().at(i).size() >= 1000; ++i)
        ahead += clients.first()->explanationAt(i).at(0);
    // The one the client's buffers and the system held when it stopped reading, and at most the one going out.
    EXPECT_LE(ahead.size(), 2) << ahead.toStdString();
}
