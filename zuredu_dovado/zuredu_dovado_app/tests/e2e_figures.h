#pragma once

// The figures a hostile end-to-end case measures while one peer misbehaves: the round trips of another user's pings
// and the growth of the server's resident memory. A case holds the others' round trips to the rule (withinTheRule):
// within 100 ms of their own before the attack, both taken on the ping's own way, apart from the machine's other
// work. Older cases assert wall figures against bounds written for a quick machine and stretched by the test time
// factor (boundMsec), as every wait's ceiling is, or against what the same bystanders measured before the attack
// (latencyHeld), since the machine's load may change while the tests run.

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class E2eClient;
class QThread;

struct PingFigures {
    int answered = 0;
    qint64 p50Msec = -1;
    qint64 p99Msec = -1;
    qint64 maxMsec = -1;
    // The p99 of the round trips less the time that the pinger's thread and the server's threads on a ping's way
    // waited for a processor meanwhile (-1 when not measured).
    qint64 ownP99Msec = -1;
};

// The waits on a run queue so far, in microseconds, of the threads that a bystander's ping passes, sampled at a
// moment of the system's clock: the pinger's own thread, the server's main thread and the socket worker of the
// pinger's connection (-1: not read, or not known).
struct RunQueueWaitSample {
    qint64 atMsec = -1;
    qint64 ownThreadUsec = -1;
    qint64 mainThreadUsec = -1;
    qint64 workerUsec = -1;
};
// What a ping waited for a processor, at the least, from the samples when it was sent and when its answer was
// taken, and the last sample before and the first after the server's main thread answered it (by the time in the
// answer): its pinger's thread's wait, the main thread's wait while the ping came to it, and the socket worker's wait
// while the answer went out. A thread's wait counts only on the part of the way where the ping is with it: another
// part's wait is of other work, and would hide a stall on the ping's way (the main thread held or blocked while the
// worker waits with another user's output, or the worker held while the main thread waits). A thread not read at
// either sample takes nothing out, so that without the statistics the figure is the round trip itself.
qint64 pingRunQueueWaitUsec(const RunQueueWaitSample &sent, const RunQueueWaitSample &lastBeforeHandled,
                            const RunQueueWaitSample &firstAfterHandled, const RunQueueWaitSample &answered);

// Sequential round trips of the client's pings; the answered count tells whether any went unanswered. Each
// round trip runs the test's event loop, so the other clients of the test read meanwhile; between two pings
// betweenPings runs, when given, and the pings end early when it returns false (a case that samples the server's
// memory and drives its peers as it goes, until they are done).
PingFigures pingFigures(E2eClient &client, int count, const std::function<bool()> &betweenPings = {});

// Another user's pings on a connection and a thread of their own, from its login until stop: the server's figure
// alone, however busy the test's own thread is reading what the server sends its other clients meanwhile. A ping
// goes every kIntervalMsec, answered or not, so that a stall shows in every ping sent while it lasts.
class PingerThread
{
public:
    static constexpr qint64 kIntervalMsec = 10;

    // With the server's process id, each round trip is also taken less the time that the threads on the ping's way
    // waited on a run queue while it was under way (pingRunQueueWaitUsec, PingFigures::ownP99Msec); the pinger's
    // socket worker is found by a burst of pings before the pinging starts.
    PingerThread(quint16 port, const QString &userName, const QString &password, qint64 serverProcessId = -1);
    ~PingerThread();
    PingerThread(const PingerThread &) = delete;
    PingerThread &operator=(const PingerThread &) = delete;

    // Waits until it has logged in and pings; false when it could not.
    bool waitUntilPinging();
    // The figures of the pings answered so far, once there are at least `count` of them (or the wait's ceiling has
    // passed); the figures of stop() count only the pings answered after. Taken before an attack, they are the
    // bystander's baseline.
    PingFigures takeFigures(int count);
    // Ends the pings, waits for those under way and returns their figures; *allAnswered tells whether every ping
    // sent was answered.
    PingFigures stop(bool *allAnswered);

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_isStopping{false};
    std::atomic<int> m_state{0}; // 0 starting, 1 pinging, -1 failed to log in
    QMutex m_timesMutex;
    QList<qint64> m_times; // the round trips not yet taken
    QList<qint64> m_ownTimes; // and each less the waits for a processor, when measured
    bool m_allAnswered = false;
};

// Prints the figures of a case under its name, for the run's log beside the assertions.
void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib);

// The figures of two other users, alice and admin, pinging on PingerThreads of their own around an attack
// (E2eTeamFixture::whileBystandersPing): their baselines taken before it, their figures during it and the server's
// resident memory on either side of it.
struct BystanderFigures {
    // Whether both logged in and pinged; when not, the attack was not run and the figures are unset.
    bool pinging = false;
    PingFigures aliceBefore;
    PingFigures adminBefore;
    PingFigures aliceDuring;
    PingFigures adminDuring;
    bool aliceAllAnswered = false;
    bool adminAllAnswered = false;
    qint64 rssBeforeKib = -1;
    qint64 rssAfterKib = -1;

    // Prints alice's baseline as "alice <before>" and both bystanders' figures during the attack as "alice <during>"
    // and "admin <during>".
    void print(const std::string &before, const std::string &during) const;
};

// A bound in milliseconds for a figure of time, stretched by the test time factor.
qint64 boundMsec(qint64 quickMachineMsec);

// The bound of a bystander's latency under an attack. The attack holds when the bystanders' p99 during it stays
// within `ratio` times their p99 measured in the same run just before it, or within the quick machine's bound
// stretched by the test time factor, whichever is larger: a machine that is busy, or becomes busy after the factor
// was chosen, slows both measurements alike, while a server that the attacker holds slows only the second. Above the
// absolute ceiling it fails whatever the baseline was, so a baseline measured on a stalled server lets nothing pass.
struct LatencyBound {
    qint64 quickMachineMsec;
    int ratio = 10;
    qint64 ceilingMsec = 30000;
};

// The rule a bystander is held to while one user (or one address) keeps as many requests in flight as the server
// lets it: its round trip within 100 ms of its own without him, in the release build. Both figures are the round
// trips on the ping's own way (PingFigures::ownP99Msec, from a PingerThread given the server's process id), so that
// the machine's other work counts in neither, and the bound follows no load: what is left of a round trip once the
// waits for a processor are out is the server's doing, however busy the machine is. Only the build stretches it, as
// the server's own code runs slower under a sanitizer: by the factors scripts/test gives those builds for it (2 with
// AddressSanitizer, 4 with ThreadSanitizer), before the load's.
qint64 bystanderRuleMsec();
// Whether during's own p99 stays within the rule of before's (or `rules` times the rule's allowance, for a case the
// server does not meet it in yet), with the figures in the message either way; a figure not measured (-1: no answer,
// or no server process id) fails.
::testing::AssertionResult withinTheRule(const PingFigures &before, const PingFigures &during, int rules = 1);

// "Baseline then attack": whether duringP99Msec holds against beforeP99Msec by the bound, with the figures and the
// bound in the message either way. A figure of -1 (no answer) fails.
::testing::AssertionResult latencyHeld(qint64 beforeP99Msec, qint64 duringP99Msec, const LatencyBound &bound);
inline ::testing::AssertionResult latencyHeld(const PingFigures &before, const PingFigures &during,
                                              const LatencyBound &bound)
{
    return latencyHeld(before.p99Msec, during.p99Msec, bound);
}
