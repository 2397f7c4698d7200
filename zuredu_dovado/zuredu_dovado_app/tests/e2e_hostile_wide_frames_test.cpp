// End to end, frames of millions of tiny elements against the real server program. Compressed, such a frame is 8 KiB
// on the wire and inflates to a legal 8 MiB of arguments: a ping followed by Bool elements of two bytes each. Its
// decoding must cost what its bytes cost, not a step and an allocation for each of four million elements, so that
// one user sending many of them on several connections slows nobody else down.
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "test_timing.h"
#include "tsan_annotations.h"
#include "wide_ping_frame.h"

#include "arg_list.h"
#include "data_frame.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <iostream>
#include <unistd.h>

using namespace client_server_protocol;

namespace {

class E2eHostileWideFramesTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        // Hundreds of frames inflating to 8 MiB each outlast the test run's limit under ThreadSanitizer; there the
        // decoder's bound is covered by the ArgList and NetworkMessage tests.
        if (TsanAnnotations::kEnabled)
            GTEST_SKIP() << "the hostile wide-frame cases run in the ASan build";
        E2eFixture::SetUp();
    }

    // The CPU time the server has used so far, user and system, in milliseconds.
    static qint64 serverCpuMsec()
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(server().processId()));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        // The fields after the command name, which ends at the last ')': utime and stime are the 12th and 13th.
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        const qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
        return ticks * 1000 / sysconf(_SC_CLK_TCK);
    }

    // A ping of elementCount elements, compressed (wide_ping_frame.h), sent now.
    static QByteArray widePingFrame(quint32 requestId, qsizetype elementCount)
    {
        return ::widePingFrame(requestId, QDateTime::currentMSecsSinceEpoch(), elementCount);
    }

    // As many elements as the 8 MiB of a frame hold: the message type takes two bytes, every Bool two.
    static qsizetype fullFrameElementCount()
    {
        const ArgList ping = TcpPingRequest(1, 0, 0).toArgs();
        return ping.size() + (DataFrame::MaxDataLength - 2 - ping.toByteArray().size()) / 2;
    }

    static bool ping(E2eClient &client)
    {
        return client.call<TcpPingResponse>(TcpPingRequest(client.nextRequestId(), 0, 0)) != nullptr;
    }

    static bool answered(E2eClient &client, quint32 requestId)
    {
        return !client.received<TcpPingResponse>([&](const TcpPingResponse &r) { return r.requestId() == requestId; })
                    .isEmpty();
    }
};

} // namespace

// One frame at a time: a ping carrying the whole 8 MiB of Bool elements is refused as malformed, one at the element
// limit is answered, and either costs the server little CPU: the ping behind it comes back at once.
TEST_F(E2eHostileWideFramesTest, OneWideFrameCostsItsBytesAndTooManyElementsAreRefused)
{
    auto bob = loginAs(QStringLiteral("bob"));
    ASSERT_TRUE(ping(*bob));
    struct Case {
        const char *name;
        qsizetype elements;
        bool isAnswered;
    };
    const Case cases[] = {
        {"at the element limit", DataFrame::MaxElementCount, true},
        {"one past the element limit", DataFrame::MaxElementCount + 1, false},
        {"8 MiB of Bool elements", fullFrameElementCount(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint32 wideId = bob->nextRequestId();
        const QByteArray frame = widePingFrame(wideId, c.elements);
        const qint64 cpuBefore = serverCpuMsec();
        QElapsedTimer timer;
        timer.start();
        bob->sendRaw(frame);
        // Frames are taken in order: once the ping behind it is answered, the wide frame has been handled.
        ASSERT_TRUE(ping(*bob));
        const qint64 answerMsec = timer.elapsed();
        const qint64 cpuMsec = serverCpuMsec() - cpuBefore;
        std::cout << "[figures] one ping frame of " << c.elements << " elements, " << frame.size()
                  << " bytes on the wire: answered behind it after " << answerMsec << " ms, server CPU " << cpuMsec
                  << " ms" << std::endl;
        EXPECT_EQ(answered(*bob, wideId), c.isAnswered);
        // Inflating 8 MiB and walking a million elements take a few hundred milliseconds of this sanitized debug
        // build; a step and an allocation for each of four million elements took seconds.
        EXPECT_LT(cpuMsec, 300 * testTimeFactor());
        EXPECT_LT(answerMsec, 1000 * testTimeFactor());
    }
    EXPECT_TRUE(bob->isConnected());
}

// One user on eight connections sends 200 frames each, of 8 KiB inflating to 8 MiB of Bool elements, while another
// user pings on four connections in turn, so that some of hers share a thread with a sender (threads are drawn at
// random). A thread takes one frame of each of its connections a turn, so her round trip waits for one frame of each
// sender on her thread at most; each frame is refused as soon as its first million elements are walked; and a
// connection is closed at its third refused frame, with one line, so the senders cost the server a few frames each.
TEST_F(E2eHostileWideFramesTest, WideFramesOnManyConnectionsFreezeNobodyAndCloseTheirConnections)
{
    constexpr int kPingConnections = 4;
    std::vector<std::unique_ptr<E2eClient>> alice;
    for (int i = 0; i < kPingConnections; ++i) {
        alice.push_back(loginAs(QStringLiteral("alice")));
        ASSERT_TRUE(ping(*alice.back()));
    }
    constexpr int kConnections = 8;
    constexpr int kFramesEach = 200;
    std::vector<std::unique_ptr<E2eClient>> senders;
    for (int i = 0; i < kConnections; ++i)
        senders.push_back(loginAs(QStringLiteral("bob")));
    const QByteArray frame = widePingFrame(1, fullFrameElementCount());
    const QByteArray frames = frame.repeated(kFramesEach);
    // Her round trips, each on the next of her connections, until more returns false.
    const auto pingInTurn = [&](const std::function<bool(int)> &more) {
        QList<qint64> roundTrips;
        for (int i = 0; more(i); ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!ping(*alice[size_t(i % kPingConnections)]))
                break;
            roundTrips.append(timer.elapsed());
        }
        std::sort(roundTrips.begin(), roundTrips.end());
        PingFigures figures;
        figures.answered = int(roundTrips.size());
        if (!roundTrips.isEmpty()) {
            figures.p50Msec = roundTrips.at(roundTrips.size() / 2);
            figures.p99Msec = roundTrips.at(roundTrips.size() * 99 / 100);
            figures.maxMsec = roundTrips.last();
        }
        return figures;
    };
    const PingFigures idle = pingInTurn([](int i) { return i < 100; });
    const qint64 rssBefore = residentKiBOf(server().processId());
    const qsizetype closingLinesBefore = server().output().count(QLatin1String("frames refused as malformed within"));

    const qint64 cpuBefore = serverCpuMsec();
    QElapsedTimer flood;
    flood.start();
    // A sender's stream has been read to its end once the ping behind its frames is answered.
    QList<quint32> lastPings;
    for (auto &sender : senders) {
        sender->sendRaw(frames);
        lastPings.append(sender->nextRequestId());
        sender->send(TcpPingRequest(lastPings.last(), 0, 0));
    }
    const auto isFloodOver = [&] {
        for (size_t i = 0; i < senders.size(); ++i) {
            if (senders[i]->isConnected() && !answered(*senders[i], lastPings.at(qsizetype(i))))
                return false;
        }
        return true;
    };
    // 400 round trips at least, and on while the flood lasts (up to a ceiling: unbounded, it lasted minutes).
    constexpr int kPings = 400;
    const PingFigures during =
        pingInTurn([&](int i) { return i < kPings || (!isFloodOver() && flood.elapsed() < waitCeilingMs(30000)); });
    const qint64 floodMsec = flood.elapsed();
    const bool areSendersClosed = E2eClient::waitFor([&] {
        return std::none_of(senders.cbegin(), senders.cend(), [](const auto &sender) { return sender->isConnected(); });
    });
    const qint64 cpuMsec = serverCpuMsec() - cpuBefore;
    const qint64 rssAfter = residentKiBOf(server().processId());
    const auto closingLinesNow = [&] {
        return server().output().count(QLatin1String("frames refused as malformed within")) - closingLinesBefore;
    };
    // The server's log reaches the test through a pipe, maybe after the closings themselves.
    E2eClient::waitFor([&] { return closingLinesNow() > 0; });
    const qsizetype closingLines = closingLinesNow();
    int closedSenders = 0;
    for (const auto &sender : senders)
        closedSenders += sender->isConnected() ? 0 : 1;
    printFigures("wide frames idle", idle, rssBefore, rssBefore);
    printFigures("wide frames, 8 connections of 200 each", during, rssBefore, rssAfter);
    std::cout << "[figures] " << kConnections << " connections of " << kFramesEach << " frames of " << frame.size()
              << " bytes: pinged through for " << floodMsec << " ms, " << closedSenders
              << " connections closed, server CPU " << cpuMsec << " ms" << std::endl;

    EXPECT_GE(during.answered, kPings) << "a ping of the other user went unanswered";
    EXPECT_TRUE(latencyHeld(idle, during, {100}));
    EXPECT_TRUE(areSendersClosed) << closedSenders << " of " << kConnections << " closed";
    EXPECT_GE(closingLines, 1);
    EXPECT_LE(closingLines, kConnections);
    for (size_t i = 0; i < senders.size(); ++i)
        EXPECT_FALSE(answered(*senders[i], lastPings.at(qsizetype(i)))) << "the ping behind the frames of sender " << i;
}
