// End to end, frames of millions of tiny elements against the real server program. Compressed, such a frame is 8 KiB
// on the wire and inflates to a legal 8 MiB of arguments: a ping followed by Bool elements of two bytes each. Its
// decoding must cost what its bytes cost, not a step and an allocation for each of four million elements, so that
// one user sending many of them on several connections slows nobody else down.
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

    // The 99th percentile of the client's sequential ping round trips; -1 when one went unanswered.
    static qint64 pingP99Msec(E2eClient &client, int count)
    {
        QList<qint64> times;
        for (int i = 0; i < count; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!ping(client))
                return -1;
            times.append(timer.elapsed());
        }
        std::sort(times.begin(), times.end());
        return times.at(std::min<qsizetype>(times.size() - 1, count * 99 / 100));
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

// One user on two connections sends frames of 2 KiB, each a ping followed by one element past the frame's count, so
// that the server inflates and walks a million elements before it refuses it, while another user pings until the
// last of them has been taken. A connection's frames are taken four a turn of its thread: when her connection shares
// a thread with a sender (the threads are drawn at random), a round trip of hers waits a few of its turns (reading,
// answering, writing), a small part of the sixteen it takes for the sender's frames; taken in one go, they held her
// for all of them. Two senders, not more: in this sanitized build a frame costs several times as much while several
// threads decode at once.
TEST_F(E2eHostileWideFramesTest, ManyWideFramesOnManyConnectionsFreezeNobody)
{
    auto alice = loginAs(QStringLiteral("alice"));
    ASSERT_TRUE(ping(*alice));
    constexpr int kConnections = 2;
    constexpr int kFramesEach = 64;
    std::vector<std::unique_ptr<E2eClient>> senders;
    for (int i = 0; i < kConnections; ++i)
        senders.push_back(loginAs(QStringLiteral("bob")));
    QByteArray frames;
    const QByteArray frame = widePingFrame(1, DataFrame::MaxElementCount + 1);
    for (int i = 0; i < kFramesEach; ++i)
        frames += frame;
    const qint64 idleP99 = pingP99Msec(*alice, 50);

    const qint64 cpuBefore = serverCpuMsec();
    QElapsedTimer flood;
    flood.start();
    // Each sender's stream has been read to its end once the ping behind its frames is answered.
    QList<quint32> lastPings;
    for (auto &sender : senders) {
        sender->sendRaw(frames);
        lastPings.append(sender->nextRequestId());
        sender->send(TcpPingRequest(lastPings.last(), 0, 0));
    }
    const auto servedCount = [&] {
        int served = 0;
        for (size_t i = 0; i < senders.size(); ++i)
            served += answered(*senders[i], lastPings.at(qsizetype(i))) ? 1 : 0;
        return served;
    };
    const auto isAnySenderGone = [&] {
        return std::any_of(senders.cbegin(), senders.cend(), [](const auto &sender) { return !sender->isConnected(); });
    };
    QList<qint64> roundTrips;
    bool isAliceAnswered = true;
    while (servedCount() < kConnections && !isAnySenderGone() && flood.elapsed() < waitCeilingMs(300000)) {
        QElapsedTimer timer;
        timer.start();
        isAliceAnswered = ping(*alice);
        if (!isAliceAnswered)
            break;
        roundTrips.append(timer.elapsed());
    }
    const qint64 floodMsec = flood.elapsed();
    const qint64 cpuPerFrameMsec = (serverCpuMsec() - cpuBefore) / (kConnections * kFramesEach);
    const qint64 longest = roundTrips.isEmpty() ? 0 : *std::max_element(roundTrips.cbegin(), roundTrips.cend());
    std::cout << "[figures] " << kConnections * kFramesEach << " frames of " << frame.size() << " bytes on "
              << kConnections << " connections, each one element past the count, taken in " << floodMsec
              << " ms: other user's ping p99 " << idleP99 << " ms idle, " << roundTrips.size()
              << " pings meanwhile, the longest " << longest << " ms; server CPU " << cpuPerFrameMsec << " ms per frame"
              << std::endl;

    ASSERT_TRUE(isAliceAnswered) << "a ping of the other user went unanswered";
    EXPECT_EQ(servedCount(), kConnections);
    EXPECT_LT(longest, floodMsec * 3 / 4);
    // The CPU of one frame is bounded by the case above; here it also carries her pings and the threads' contention.
    EXPECT_LT(cpuPerFrameMsec, 1000 * testTimeFactor());
}
