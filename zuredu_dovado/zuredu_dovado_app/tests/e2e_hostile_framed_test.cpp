// End to end, hostile peers of the framed protocol against the real server program: a user who asks for pages and
// stops reading, connections that send unfinished frames or compression bombs before logging in, and a peer that
// sends garbage. Each case shows that the others are still served and that the server stays bounded: it asserts the
// figures it measures (the other users' ping round trips against bounds stretched by the test time factor, the
// server's growth of resident memory, the log) and prints them.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "test_timing.h"
#include "tsan_annotations.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "data_frame.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <iostream>
#include <zlib.h>

using namespace client_server_protocol;

namespace {

// Another user's pings while a hostile peer does its worst, on a quick machine: each is a round trip of a few
// milliseconds there, so this bound is passed only when the peer holds the server's threads.
constexpr qint64 kPingP99BoundMsec = 250;
// The same while a user who does not read asks for large pages: nothing of that is the other user's to wait for
// beyond a page's building.
constexpr qint64 kPagesPingP99BoundMsec = 100;

class E2eHostileFramedTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // The cases make the real program build and refuse megabytes of frames; under ThreadSanitizer the first one
        // alone outlasts the test run's limit. There the worker's bounds are covered by TcpSocketWorkerBoundsTest.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile framed cases run in the ASan build";
        E2eFixture::SetUp();
    }

    // The server's resident memory in KiB.
    static qint64 serverRssKib() { return residentKiBOf(server().processId()); }

    static QByteArray frameOf(const NetworkMessage &message, bool allowCompression = false)
    {
        return DataFrame(message.toByteArray(allowCompression)).toByteArray();
    }

    // The payload of a message of the type whose compressed arguments claim a small length and inflate to the
    // whole frame limit: eight KiB on the wire.
    static QByteArray compressionBombPayload(NetworkMessageType type)
    {
        const QByteArray zeros(DataFrame::MaxDataLength, '\0');
        uLongf size = compressBound(static_cast<uLong>(zeros.size()));
        QByteArray deflated(static_cast<qsizetype>(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(zeros.constData()),
                  static_cast<uLong>(zeros.size()), Z_BEST_COMPRESSION);
        deflated.resize(static_cast<qsizetype>(size));
        QByteArray payload(8, '\0');
        qToLittleEndian<quint16>(quint16(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark), payload.data());
        qToLittleEndian<quint16>(quint16(type.toInt()), payload.data() + 2);
        qToBigEndian<quint32>(100, payload.data() + 4);
        return payload + deflated;
    }

    // A connection past its TLS handshake that has sent nothing yet.
    static std::unique_ptr<E2eClient> connectSilent()
    {
        auto client = std::make_unique<E2eClient>(port());
        EXPECT_TRUE(client->waitForEncrypted());
        return client;
    }
};

} // namespace

// A user fills a room with a hundred messages of 60,000 random letters, which compression does not make small, asks
// a hundred times in one write for its latest hundred (a page of about 6 MB each) and reads nothing. Its requests wait
// unread while its answers are not taken: neither the main thread nor the socket worker thread it may share with
// another user spends more than a page's time on it, so that user's pings, sent on a thread of their own and from the
// test's own, go on being answered at once, and the server does not grow by the pages. When it reads at last, its
// pages come, each whole.
TEST_F(E2eHostileFramedTest, AUserWhoAsksForPagesAndStopsReadingFreezesNobody)
{
    auto admin = loginAs(QStringLiteral("admin"));
    auto bob = loginAs(QStringLiteral("bob"));
    auto alice = loginAs(QStringLiteral("alice"));
    const qint64 room = createPublicRoom(*admin, QStringLiteral("Large pages"), {bob->userId(), alice->userId()});
    ASSERT_GT(room, 0);
    constexpr int kMessages = 100;
    QByteArray creates;
    for (int i = 0; i < kMessages; ++i) {
        QString text(60000, Qt::Uninitialized);
        for (QChar &c : text)
            c = QChar(u'a' + QRandomGenerator::global()->bounded(26));
        creates += frameOf(CreateTextMessageRequest(admin->nextRequestId(), room, 0, TextMessageType::Regular,
                                                    TextMarkupType::TextPlain, text, QByteArray()));
    }
    admin->sendRaw(creates);
    ASSERT_TRUE(E2eClient::waitFor([&] { return admin->received<CreateTextMessageResponse>().size() >= kMessages; },
                                   120000));
    ASSERT_TRUE(bob->roundTrip());
    ASSERT_TRUE(alice->roundTrip());
    // Alice's own earlier events are read; from here on only her pings count.
    const PingFigures idle = pingFigures(*alice, 100);

    // A hundred pages of 6 MB: the building of every one of them would grow the server by far more than the bound
    // below, and hold the threads for seconds.
    constexpr int kPages = 100;
    PingerThread pinger(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    ASSERT_TRUE(pinger.waitUntilPinging());
    const qint64 rssBefore = serverRssKib();
    bob->setReading(false);
    QByteArray pages;
    for (int i = 0; i < kPages; ++i)
        pages += frameOf(LatestTextMessagesInRoomRequest(bob->nextRequestId(), room, 0, kMessages));
    bob->sendRaw(pages);
    const PingFigures during = pingFigures(*alice, 300);
    bool allPingerPingsAnswered = false;
    const PingFigures pinged = pinger.stop(&allPingerPingsAnswered);
    const qint64 rssAfter = serverRssKib();
    printFigures("no-reader idle", idle, rssBefore, rssBefore);
    printFigures("no-reader asking 100 pages of 6 MB", during, rssBefore, rssAfter);
    printFigures("no-reader asking 100 pages of 6 MB, pinger thread", pinged, rssBefore, rssAfter);

    EXPECT_EQ(during.answered, 300);
    EXPECT_TRUE(allPingerPingsAnswered);
    EXPECT_LE(during.p99Msec, boundMsec(kPagesPingP99BoundMsec));
    EXPECT_LE(pinged.p99Msec, boundMsec(kPagesPingP99BoundMsec));
    // The pages a hundred requests would build, several hundred megabytes, are not built.
    EXPECT_LT(rssAfter - rssBefore, 200 * 1024);

    // When it reads, its pages come again, each whole: the first few show it (all hundred, 600 MB, would take
    // minutes here). They are counted by their size, and the last one is read whole.
    constexpr int kPagesRead = 5;
    bob->setReading(true);
    const auto isPage = [](const QByteArray &payload) { return payload.size() > 1024 * 1024; };
    const auto pagesCome = [&] { return std::count_if(bob->payloads().cbegin(), bob->payloads().cend(), isPage); };
    ASSERT_TRUE(E2eClient::waitFor([&] { return pagesCome() >= kPagesRead; }, 300000))
        << pagesCome() << " pages came";
    const std::unique_ptr<NetworkMessage> last(NetworkMessage::createFromByteArray(
        *std::find_if(bob->payloads().crbegin(), bob->payloads().crend(), isPage)));
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->type(), NetworkMessageType(NetworkMessageType::LatestTextMessagesInRoomResponse));
    EXPECT_EQ(static_cast<const LatestTextMessagesInRoomResponse &>(*last).textMessages().size(), kMessages);
    EXPECT_TRUE(bob->isConnected());
}

// Connections that never shake hands send the start of frames that announce 8 MiB and then a megabyte of their
// bytes. Before login a frame carries at most 64 KiB and the server reads such a connection 16 KiB at a time: the
// announcement is skipped, the bytes are not held, and a handshake sent behind them is answered (were the frame
// taken, the handshake would be swallowed by it and never answered). The other users are served meanwhile, and the
// server grows by less than half of the 128 MiB the frames announce, which a server that made room for them would
// take at once. (The megabyte each connection sends passes through the TLS layer's buffers, and the allocator keeps
// what was freed: the growth, about 23 MiB in the sanitizer build, cannot tell those bytes kept from bytes passed.)
TEST_F(E2eHostileFramedTest, UnfinishedLargeFramesBeforeLoginHoldNoMemory)
{
    auto alice = loginAs(QStringLiteral("alice"));
    ASSERT_TRUE(alice->roundTrip());
    constexpr int kConnections = 16;
    constexpr qsizetype kBytes = 1024 * 1024;
    QByteArray unfinished(DataFrame::Signature, DataFrame::SignatureSize);
    unfinished.resize(DataFrame::HeaderSize);
    qToLittleEndian<qint32>(DataFrame::MaxDataLength, unfinished.data() + 8);
    qToLittleEndian<qint32>(0, unfinished.data() + 12);
    unfinished += QByteArray(kBytes, 'u');

    const PingFigures idle = pingFigures(*alice, 100);
    const qint64 rssBefore = serverRssKib();
    std::vector<std::unique_ptr<E2eClient>> peers;
    for (int i = 0; i < kConnections; ++i) {
        peers.push_back(connectSilent());
        peers.back()->sendRaw(unfinished);
    }
    const PingFigures pings = pingFigures(*alice, 100);
    // The handshake behind the bytes is answered only once they have all been read.
    int answered = 0;
    for (auto &peer : peers)
        answered += peer->handshake() ? 1 : 0;
    const qint64 rssAfter = serverRssKib();
    printFigures("16 connections with unfinished 8 MiB frames", pings, rssBefore, rssAfter);

    EXPECT_EQ(answered, kConnections);
    EXPECT_EQ(pings.answered, 100);
    EXPECT_TRUE(latencyHeld(idle, pings, {kPingP99BoundMsec}));
    EXPECT_LT(rssAfter - rssBefore, qint64(kConnections) * DataFrame::MaxDataLength / 1024 / 2);
}

// Before login compressed arguments inflate at most to 64 KiB: a compressed handshake is answered like any other,
// while frames of 8 KiB that would inflate to 8 MiB are refused at that bound, cheaply, the connections sending them
// are closed at the third, and the other users' pings stay quick.
TEST_F(E2eHostileFramedTest, CompressionBeforeLoginInflatesLittleAndAHandshakeIsAnswered)
{
    auto alice = loginAs(QStringLiteral("alice"));
    ASSERT_TRUE(alice->roundTrip());
    const PingFigures idle = pingFigures(*alice, 100);

    auto compressedHandshake = connectSilent();
    const HandshakeRequest handshake(compressedHandshake->nextRequestId(), E2eClient::ProtocolVersion, HostPort(),
                                     NetworkMessageType::allTypes().values());
    const QByteArray compressed = handshake.toByteArray(true);
    ASSERT_EQ(qFromLittleEndian<quint16>(compressed.constData()),
              quint16(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark));
    compressedHandshake->sendRaw(DataFrame(compressed).toByteArray());
    const auto answer = compressedHandshake->waitForEvent<HandshakeResponse>();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->error().errorCode(), 0);

    constexpr int kConnections = 16;
    constexpr int kBombsEach = 64;
    const QByteArray bomb = DataFrame(compressionBombPayload(NetworkMessageType::TcpPingRequest)).toByteArray();
    QByteArray bombs;
    for (int i = 0; i < kBombsEach; ++i)
        bombs += bomb;
    const qint64 rssBefore = serverRssKib();
    std::vector<std::unique_ptr<E2eClient>> bombers;
    for (int i = 0; i < kConnections; ++i) {
        bombers.push_back(connectSilent());
        EXPECT_TRUE(bombers.back()->handshake());
        bombers.back()->sendRaw(bombs);
    }
    const PingFigures during = pingFigures(*alice, 300);
    const bool areBombersClosed = E2eClient::waitFor([&] {
        return std::none_of(bombers.cbegin(), bombers.cend(), [](const auto &bomber) { return bomber->isConnected(); });
    });
    const qint64 rssAfter = serverRssKib();
    std::cout << "[figures] bomb frame " << bomb.size() << " bytes" << std::endl;
    printFigures("compression idle", idle, rssBefore, rssBefore);
    printFigures("16 connections sending 64 compression bombs each", during, rssBefore, rssAfter);

    EXPECT_EQ(during.answered, 300);
    EXPECT_TRUE(latencyHeld(idle, during, {kPingP99BoundMsec}));
    EXPECT_TRUE(areBombersClosed);
    EXPECT_LT(rssAfter - rssBefore, 100 * 1024);
}

// A peer that sends nothing but undecodable frames is closed at the third, with a few lines in the log, not one or
// more a frame.
TEST_F(E2eHostileFramedTest, GarbageFramesLogAFewLinesAndCloseTheConnection)
{
    auto peer = connectSilent();
    ASSERT_TRUE(peer->handshake());
    const auto linesSoFar = [](const QString &line) { return server().output().count(line); };
    const QString refusal = QStringLiteral("Cannot create NetworkMessage from DataFrame.");
    const QString closing = QStringLiteral("frames refused as malformed within");
    const qsizetype outputBefore = server().output().size();
    const qsizetype refusalsBefore = linesSoFar(refusal);
    const qsizetype closingsBefore = linesSoFar(closing);
    constexpr int kFrames = 500;
    QByteArray garbage;
    for (int i = 0; i < kFrames; ++i)
        garbage += DataFrame(QByteArray::fromHex("0500 0601000000")).toByteArray(); // there is no type 5
    peer->sendRaw(garbage);
    ASSERT_TRUE(E2eClient::waitFor([&] { return !peer->isConnected(); }));
    // The server's log line about the closing is written before the connection goes.
    const qsizetype lines = linesSoFar(refusal) - refusalsBefore;
    std::cout << "[figures] " << kFrames << " garbage frames: " << lines << " lines of 'Cannot create NetworkMessage', "
              << server().output().size() - outputBefore << " characters of log" << std::endl;
    EXPECT_LE(lines, 3);
    EXPECT_LE(linesSoFar(closing) - closingsBefore, 1);
}
