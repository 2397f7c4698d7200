/*
 * Checks a limiter that lets a set number of log lines through for a pair of peer and kind in one
 * time window and counts the rest. Once a window has ended, the next admit() or
 * writeEndedWindows() writes a single warning with the number left out. Most tests use their own
 * limiter with a hand-moved clock, so no test waits for a window to end. The scope test uses the
 * shared instance, where the peer comes from the scope open on the calling thread.
 */
#include "peer_log_limiter.h"

#include "log_capture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty limiter and the same
// time.
class PeerLogLimiterTest : public ::testing::Test
{
protected:
    // A clock the test moves by hand.
    PeerLogLimiter m_limiter{[this] { return m_nowMsec; }};
    qint64 m_nowMsec = 1000000;

    // Asks the given number of times without moving the clock and returns how many lines were let
    // through.
    int admitted(const QString &peer, const char *kind, int times)
    {
        int count = 0;
        for (int i = 0; i < times; ++i)
            count += m_limiter.admit(peer, kind) ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(PeerLogLimiterTest, TenLinesAMinutePerPeerAndKindThenOneCountLine)
{
    LogCapture log(QtWarningMsg);
    // 15 of the 25 lines are left out here, and below 2 of the 12 for the other kind.
    EXPECT_EQ(admitted("10.0.0.1", "framing", 25), 10);
    // Other peers and other kinds have windows of their own.
    EXPECT_EQ(admitted("10.0.0.2", "framing", 3), 3);
    EXPECT_EQ(admitted("10.0.0.1", "decoding", 12), 10);
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();

    // Still inside the minute: nothing more, and no count yet.
    m_nowMsec += 59999;
    // This refused line raises the count for the pair from 15 to 16.
    EXPECT_EQ(admitted("10.0.0.1", "framing", 1), 0);
    EXPECT_TRUE(log.isEmpty());

    // The window has ended: its count comes first, once, and the peer has ten lines again.
    m_nowMsec += 1;
    // At exactly 60000 ms the window is over. The eleventh line is refused in the new window,
    // whose count is not yet due.
    EXPECT_EQ(admitted("10.0.0.1", "framing", 11), 10);
    const QStringList lines = log.messages(QtWarningMsg);
    EXPECT_EQ(lines.filter("16 further lines about bad input (framing) from 10.0.0.1").size(), 1)
        << log.text().toStdString();
    // Only the framing kind was asked about after the minute, yet the ended decoding window is
    // written too.
    EXPECT_EQ(lines.filter("2 further lines about bad input (decoding) from 10.0.0.1").size(), 1)
        << log.text().toStdString();
    // A window that left nothing out ends without a word.
    EXPECT_EQ(lines.filter("10.0.0.2").size(), 0);
    EXPECT_EQ(lines.size(), 2);
}

TEST_F(PeerLogLimiterTest, EndedWindowsAreCountedWhenAsked)
{
    // Two lines in 1000 ms: five requests leave three to be counted.
    m_limiter.setLimits(2, 1000);
    EXPECT_EQ(admitted("peer", "framing", 5), 2);
    LogCapture log(QtWarningMsg);
    m_limiter.writeEndedWindows();
    EXPECT_TRUE(log.isEmpty());
    m_nowMsec += 1000;
    m_limiter.writeEndedWindows();
    // A count is written once, so the second call adds nothing and single() finds one line.
    m_limiter.writeEndedWindows();
    EXPECT_EQ(log.single(), "3 further lines about bad input (framing) from peer were left out in 1 s");
}

TEST_F(PeerLogLimiterTest, PairsBeyondTheTableShareOneWindowPerKind)
{
    // Fills the table, one entry per number used as a peer name.
    for (int i = 0; i < PeerLogLimiter::MaxTrackedPairs; ++i)
        ASSERT_TRUE(m_limiter.admit(QString::number(i), "framing"));
    // Every new address now counts against one shared window.
    EXPECT_EQ(admitted("new-1", "framing", 6) + admitted("new-2", "framing", 6), 10);
    // A peer already in the table keeps its own window, even while newcomers share one.
    EXPECT_EQ(admitted("0", "framing", 1), 1);

    LogCapture log(QtWarningMsg);
    m_nowMsec += PeerLogLimiter::DefaultWindowMsec;
    m_limiter.writeEndedWindows();
    // The shared window took 12 requests and let 10 through. It names no address, since its count
    // may mix several peers.
    EXPECT_EQ(log.single(), "2 further lines about bad input (framing) from other peers were left out in 60 s");
}

TEST_F(PeerLogLimiterTest, ScopesNameThePeerOfTheirThreadOnly)
{
    PeerLogLimiter &global = PeerLogLimiter::instance();
    // The instance is shared by the whole process, so windows left by other tests must not count
    // here; the reset at the end does the same for later tests.
    global.reset();
    // Outside a scope every line is written.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(PeerLogLimiter::admitCurrentPeer("framing"));

    const QString outer = QStringLiteral("scope-outer");
    const QString inner = QStringLiteral("scope-inner");
    int outerAdmitted = 0;
    int innerAdmitted = 0;
    {
        const PeerLogLimiter::Scope outerScope(outer);
        for (int i = 0; i < 6; ++i)
            outerAdmitted += PeerLogLimiter::admitCurrentPeer("framing");
        {
            // The inner scope takes over until it ends, then the outer peer applies again with its
            // window as it was: 6 lines before and 4 of the 6 after make 10.
            const PeerLogLimiter::Scope innerScope(inner);
            for (int i = 0; i < 15; ++i)
                innerAdmitted += PeerLogLimiter::admitCurrentPeer("framing");
            // Another thread has no scope of its own.
            std::atomic<int> otherThread{0};
            QThread *thread = QThread::create([&] {
                for (int i = 0; i < 15; ++i)
                    otherThread += PeerLogLimiter::admitCurrentPeer("framing");
            });
            thread->start();
            // The lambda refers to local variables, so the thread has to end before they do.
            thread->wait();
            delete thread;
            EXPECT_EQ(otherThread.load(), 15);
        }
        for (int i = 0; i < 6; ++i)
            outerAdmitted += PeerLogLimiter::admitCurrentPeer("framing");
    }
    EXPECT_EQ(innerAdmitted, 10);
    EXPECT_EQ(outerAdmitted, 10);
    // Both peers have used up their lines, but with no scope open nothing is limited.
    EXPECT_TRUE(PeerLogLimiter::admitCurrentPeer("framing"));
    global.reset();
}

// 800 requests from four threads fall on one pair. Exactly 10 may pass, so checking and counting
// have to be one step under concurrent calls. The clock is only read while the threads run.
TEST_F(PeerLogLimiterTest, ManyThreadsShareTheLimitOfOnePeer)
{
    std::atomic<int> total{0};
    std::vector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([&] {
            for (int i = 0; i < 200; ++i)
                total += m_limiter.admit(QStringLiteral("10.1.1.1"), "decoding") ? 1 : 0;
        }));
        threads.back()->start();
    }
    // Joining the threads first makes the total final before it is compared.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(total.load(), 10);
}
