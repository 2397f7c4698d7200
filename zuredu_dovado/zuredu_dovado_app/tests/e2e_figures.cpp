/*
 * Measures how long bystanders' pings take while a test loads the server, and turns the results
 * into assertions. A PingerThread logs in on its own thread, sends pings on a fixed schedule and
 * pairs answers with sendings by request id; given a server process id, it also samples run queue
 * waits and subtracts them from the round trips. The lists of times are shared with the test's
 * thread under a mutex and come out as percentiles. The order is waitUntilPinging, then
 * takeFigures for the baseline, then stop for the rest; the bound checks compare the two.
 */
#include "e2e_figures.h"

#include "e2e_client.h"
#include "process_helpers.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include <unistd.h>

using namespace client_server_protocol;

namespace {

qint64 percentileOf(const QList<qint64> &sortedTimes, double share)
{
    // The product is cut to a whole index: 5 times at 0.5 give 2.5, so index 2, the median; 50
    // times at 0.99 give index 49, the largest. The list must be sorted and not empty, or the
    // index would be -1.
    return sortedTimes.at(std::min<qsizetype>(sortedTimes.size() - 1, share * sortedTimes.size()));
}

// Takes both lists by value because it sorts them. With no times the percentiles stay -1, which
// the bound checks treat as a failure; with no ownTimes only ownP99Msec stays -1.
PingFigures figuresOf(QList<qint64> times, QList<qint64> ownTimes = {})
{
    PingFigures figures;
    figures.answered = static_cast<int>(times.size());
    if (times.isEmpty())
        return figures;
    std::sort(times.begin(), times.end());
    figures.p50Msec = percentileOf(times, 0.5);
    figures.p99Msec = percentileOf(times, 0.99);
    figures.maxMsec = times.last();
    if (!ownTimes.isEmpty()) {
        std::sort(ownTimes.begin(), ownTimes.end());
        figures.ownP99Msec = percentileOf(ownTimes, 0.99);
    }
    return figures;
}

// The waits for a processor so far of the threads that a client's ping passes: the pinger's own thread, the
// server's main thread and the socket worker that serves the client's connection.
class RunQueueWaits
{
public:
    explicit RunQueueWaits(qint64 serverProcessId)
        : m_serverProcessId(serverProcessId)
    {
    }

    // Finds the socket worker of the client's connection: the one that ran the most while a burst of the client's
    // pings was answered, if it ran at least twice as long as any other. Only the pinger's own path may be taken
    // out of its round trips: another worker busy with the attacker's connections waits for a processor too, and
    // its wait would hide a stall on the ping's way. The pingers of a test look one after the other.
    void findWorkerOf(E2eClient &client)
    {
        // Static, so that it is shared by the instances on different pinger threads: two bursts at
        // once would make two workers busy and leave neither clearly ahead.
        static QMutex oneAtATime;
        const QMutexLocker locker(&oneAtATime);
        const QList<qint64> workerIds = threadIdsOf(m_serverProcessId, QStringLiteral("TcpSocketWorker"));
        QList<qint64> ranBefore;
        for (const qint64 workerId : workerIds)
            ranBefore.append(threadCpuUsecOf(m_serverProcessId, workerId));
        constexpr int kPings = 200;
        // Sent without waiting for answers, so that the serving worker uses enough processor time
        // in one go to stand out from the others.
        for (int i = 0; i < kPings; ++i)
            client.send(TcpPingRequest(client.nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
        qsizetype answered = 0;
        E2eClient::waitFor([&] {
            answered += client.received<TcpPingResponse>().size();
            client.forgetReceived();
            return answered >= kPings || !client.isConnected();
        });
        m_workerId = workerOfBurst(workerIds, ranBefore);
        if (m_workerId < 0)
            std::cout << "[figures] the pinger's socket worker was not found: its waits stay in the round trips"
                      << std::endl;
    }

    // Must run on the pinger's own thread, since gettid() names the calling thread. The server's
    // process id serves as a thread id too, because on Linux the main thread's id equals it.
    RunQueueWaitSample sample() const
    {
        return {QDateTime::currentMSecsSinceEpoch(), runQueueWaitUsecOf(getpid(), gettid()),
                runQueueWaitUsecOf(m_serverProcessId, m_serverProcessId),
                m_workerId > 0 ? runQueueWaitUsecOf(m_serverProcessId, m_workerId) : -1};
    }

private:
    // Compares processor time used since ranBefore, whose entries match workerIds by index.
    // Workers that ran 900, 300 and 100 usec give the first, as 900 is at least 2 * 300; 900 and
    // 500 give -1, and so does a burst in which none ran.
    qint64 workerOfBurst(const QList<qint64> &workerIds, const QList<qint64> &ranBefore) const
    {
        qint64 most = 0;
        qint64 second = 0;
        qint64 found = -1;
        for (qsizetype i = 0; i < workerIds.size(); ++i) {
            const qint64 after = threadCpuUsecOf(m_serverProcessId, workerIds.at(i));
            if (ranBefore.at(i) < 0 || after < ranBefore.at(i))
                return -1; // a thread not read, or one that ended and another took its id: nothing is sure
            const qint64 ran = after - ranBefore.at(i);
            if (ran > most) {
                second = most;
                most = ran;
                found = workerIds.at(i);
            } else {
                // An equal run lands here as well, so a tie makes second equal to most and no
                // worker is chosen.
                second = std::max(second, ran);
            }
        }
        return most > 0 && most >= 2 * second ? found : -1;
    }

    const qint64 m_serverProcessId;
    qint64 m_workerId = -1;
};

} // namespace

qint64 pingRunQueueWaitUsec(const RunQueueWaitSample &sent, const RunQueueWaitSample &lastBeforeHandled,
                            const RunQueueWaitSample &firstAfterHandled, const RunQueueWaitSample &answered)
{
    // A reading of -1 on either side, or a counter that went backwards, counts as no wait instead
    // of distorting the sum.
    const auto delta = [](qint64 before, qint64 after) { return before >= 0 && after >= before ? after - before : 0; };
    // For example, 300 usec on the pinger's thread, 2000 on the main thread before handling and
    // 1200 on the worker after it make 3500.
    return delta(sent.ownThreadUsec, answered.ownThreadUsec)
        + delta(sent.mainThreadUsec, lastBeforeHandled.mainThreadUsec)
        + delta(firstAfterHandled.workerUsec, answered.workerUsec);
}

PingFigures pingFigures(E2eClient &client, int count, const std::function<bool()> &betweenPings)
{
    QList<qint64> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto answer =
            client.call<TcpPingResponse>(TcpPingRequest(client.nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
        // A missing answer ends the run, so that answered stays below count and shows the loss.
        if (!answer)
            break;
        times.append(timer.elapsed());
        if (betweenPings && !betweenPings())
            break;
    }
    return figuresOf(times);
}

PingerThread::PingerThread(quint16 port, const QString &userName, const QString &password, qint64 serverProcessId)
{
    // The arguments are captured by value, as the references may be gone once the thread runs. The
    // client is created inside the lambda, so it lives and is destroyed on the thread that uses
    // it.
    m_thread.reset(QThread::create([this, port, userName, password, serverProcessId] {
        E2eClient client(port);
        if (!client.waitForEncrypted() || !client.handshake()
            || client.login(userName, password).status() != LoginResponseStatus::Success) {
            m_state = -1;
            return;
        }
        std::optional<RunQueueWaits> waits =
            serverProcessId > 0 ? std::optional<RunQueueWaits>(serverProcessId) : std::nullopt;
        if (waits) // before the pinging, so that no attack runs beside the burst
            waits->findWorkerOf(client);
        // Set only after login and the worker search, so waitUntilPinging does not return true
        // while the burst is still running.
        m_state = 1;
        // A ping every few milliseconds whether the last was answered or not, as a user's clicks come: a stall
        // delays every ping sent while it lasts, not only the one under way.
        QElapsedTimer clock;
        clock.start();
        // Round trips use the monotonic clock, while the samples carry system time, since they are
        // compared with the timestamp the server puts in its answer.
        QHash<quint32, qint64> sentAt;
        QHash<quint32, RunQueueWaitSample> waitsAtSending;
        // The waits sampled at each look for answers, oldest first, back to the sending of the oldest ping not yet
        // answered: the samples on either side of the moment the server's main thread answered a ping split its
        // way in two.
        QList<RunQueueWaitSample> timeline;
        qint64 nextPingMsec = 0;
        const auto takeAnswers = [&] {
            const auto answers = client.received<TcpPingResponse>();
            if (waits) {
                // With no ping outstanding the limit is the maximum, which empties the timeline.
                // Pings answered in this look still count as outstanding here, so their samples
                // survive until they are used below.
                const qint64 oldestMsec = waitsAtSending.isEmpty()
                    ? std::numeric_limits<qint64>::max()
                    : std::min_element(waitsAtSending.cbegin(), waitsAtSending.cend(), [](const auto &a, const auto &b) {
                          return a.atMsec < b.atMsec;
                      })->atMsec;
                while (!timeline.isEmpty() && timeline.first().atMsec < oldestMsec)
                    timeline.removeFirst();
                // Appended on each look, before the answers are handled, so timeline.last() exists
                // and stands for the moment the answers were taken.
                timeline.append(waits->sample());
            }
            for (const auto &answer : answers) {
                const auto sent = sentAt.constFind(answer->requestId());
                // An id not in the table is skipped, such as a late answer from the burst or a
                // second answer to the same ping.
                if (sent != sentAt.cend()) {
                    const qint64 roundTripMsec = clock.elapsed() - sent.value();
                    const QMutexLocker locker(&m_timesMutex);
                    m_times.append(roundTripMsec);
                    if (waits) {
                        const RunQueueWaitSample atSending = waitsAtSending.take(answer->requestId());
                        const qint64 handledMsec = answer->serverTimestampUtcInMillis();
                        // Both start with -1 readings, so a server time outside the sampled span
                        // takes out only the wait of the pinger's own thread.
                        RunQueueWaitSample lastBefore;
                        RunQueueWaitSample firstAfter;
                        if (handledMsec >= atSending.atMsec && handledMsec <= timeline.last().atMsec) {
                            lastBefore = atSending;
                            for (const RunQueueWaitSample &sample : std::as_const(timeline)) {
                                // With sending at 1000, samples at 1003, 1006 and 1009 and
                                // handling at 1006, lastBefore is 1003 and firstAfter is 1009. The
                                // sample in the same millisecond could lie on either side, so it
                                // serves as neither.
                                if (sample.atMsec < handledMsec && sample.atMsec >= atSending.atMsec)
                                    lastBefore = sample;
                                if (sample.atMsec > handledMsec) {
                                    firstAfter = sample;
                                    break;
                                }
                            }
                        }
                        const qint64 waitedUsec =
                            pingRunQueueWaitUsec(atSending, lastBefore, firstAfter, timeline.last());
                        // The wait is cut to whole milliseconds: a round trip of 20 ms with 3500
                        // usec waited gives 17. The floor keeps a wait longer than the measured
                        // trip from going negative.
                        m_ownTimes.append(std::max<qint64>(0, roundTripMsec - waitedUsec / 1000));
                    }
                    sentAt.erase(sent);
                }
            }
            client.forgetReceived();
        };
        while (!m_isStopping.load() && client.isConnected()) {
            const quint32 requestId = client.nextRequestId();
            sentAt.insert(requestId, clock.elapsed());
            if (waits)
                waitsAtSending.insert(requestId, waits->sample());
            client.send(TcpPingRequest(requestId, QDateTime::currentMSecsSinceEpoch(), 0));
            // Steps from the schedule and not from the current time, so after a delay on this
            // thread the overdue pings go out in quick succession until it has caught up.
            nextPingMsec += kIntervalMsec;
            E2eClient::waitFor([&] {
                takeAnswers();
                return clock.elapsed() >= nextPingMsec || m_isStopping.load();
            });
        }
        // The pings sent last are waited for: one that never comes is a figure too.
        E2eClient::waitFor([&] {
            takeAnswers();
            return sentAt.isEmpty() || !client.isConnected();
        });
        // A plain bool is enough, as stop reads it only after the thread has been waited for.
        m_allAnswered = sentAt.isEmpty();
    }));
    // Started last, when the members the lambda uses are already initialised.
    m_thread->start();
}

PingerThread::~PingerThread()
{
    // Also correct after stop: the flag is already set and waiting for a finished thread returns
    // at once. The wait must come before the members go, since the thread uses them.
    m_isStopping = true;
    m_thread->wait();
}

bool PingerThread::waitUntilPinging()
{
    E2eClient::waitFor([&] { return m_state.load() != 0; });
    return m_state.load() == 1;
}

PingFigures PingerThread::takeFigures(int count)
{
    // The lock is held only for each check, so the pinger can add times in between. Any state but
    // 1 ends the wait, the starting state included, hence waitUntilPinging comes first.
    E2eClient::waitFor([&] {
        const QMutexLocker locker(&m_timesMutex);
        return m_times.size() >= count || m_state.load() != 1;
    });
    const QMutexLocker locker(&m_timesMutex);
    // Both lists are emptied under one lock, so the baseline and later figures share no ping.
    return figuresOf(std::exchange(m_times, {}), std::exchange(m_ownTimes, {}));
}

PingFigures PingerThread::stop(bool *allAnswered)
{
    m_isStopping = true;
    m_thread->wait();
    *allAnswered = m_allAnswered;
    // No lock is needed once the thread has ended.
    return figuresOf(std::exchange(m_times, {}), std::exchange(m_ownTimes, {}));
}

void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib)
{
    std::cout << "[figures] " << name << ": other user's pings answered " << pings.answered << ", p50 "
              << pings.p50Msec << " ms, p99 " << pings.p99Msec << " ms, max " << pings.maxMsec << " ms";
    if (pings.ownP99Msec >= 0)
        std::cout << " (p99 " << pings.ownP99Msec << " ms less the waits for a processor)";
    // Each value is divided separately and cut: 2047 to 2048 KiB prints as 1 MiB -> 2 MiB (+0
    // MiB).
    std::cout << "; server RSS "
              << rssBeforeKib / 1024 << " MiB -> " << rssAfterKib / 1024 << " MiB (+"
              << (rssAfterKib - rssBeforeKib) / 1024 << " MiB)" << std::endl;
}

void BystanderFigures::print(const std::string &before, const std::string &during) const
{
    // The baseline passes the same memory figure twice, so its growth prints as zero.
    printFigures(("alice " + before).c_str(), aliceBefore, rssBeforeKib, rssBeforeKib);
    printFigures(("alice " + during).c_str(), aliceDuring, rssBeforeKib, rssAfterKib);
    printFigures(("admin " + during).c_str(), adminDuring, rssBeforeKib, rssAfterKib);
}

qint64 boundMsec(qint64 quickMachineMsec)
{
    return quickMachineMsec * testTimeFactor();
}

::testing::AssertionResult latencyHeld(qint64 beforeP99Msec, qint64 duringP99Msec, const LatencyBound &bound)
{
    // With a ratio of 10, a quick bound of 200, a factor of 1 and a ceiling of 30000, a baseline
    // of 50 ms allows 500, one of 5 ms allows 200 and one of 5000 is capped at 30000.
    const qint64 allowed =
        std::min(bound.ceilingMsec, std::max(boundMsec(bound.quickMachineMsec), bound.ratio * beforeP99Msec));
    // The checks for -1 are needed because an unmeasured figure would otherwise lie below any
    // allowed value and pass.
    const bool held = beforeP99Msec >= 0 && duringP99Msec >= 0 && duringP99Msec <= allowed;
    std::ostringstream text;
    text << "the bystanders' p99 " << duringP99Msec << " ms during the attack, " << beforeP99Msec
         << " ms before it: allowed " << allowed << " ms (the larger of " << bound.ratio << " times before and "
         << bound.quickMachineMsec << " ms times the time factor " << testTimeFactor() << ", at most "
         << bound.ceilingMsec << " ms)";
    std::cout << "[figures] " << text.str() << (held ? "" : ": NOT HELD") << std::endl;
    return (held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << text.str();
}

qint64 bystanderRuleMsec()
{
    // Gives 100 ms in a plain build, 200 with AddressSanitizer and 400 with ThreadSanitizer. The
    // __has_feature test is nested because a preprocessor without it could not parse the call in
    // the same condition.
    constexpr qint64 kRuleMsec = 100;
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kBuildFactor = 2;
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
    constexpr qint64 kBuildFactor = 2;
#    else
    constexpr qint64 kBuildFactor = TsanAnnotations::kEnabled ? 4 : 1;
#    endif
#else
    constexpr qint64 kBuildFactor = TsanAnnotations::kEnabled ? 4 : 1;
#endif
    return kRuleMsec * kBuildFactor;
}

::testing::AssertionResult withinTheRule(const PingFigures &before, const PingFigures &during, int rules)
{
    // A rules value below 1 counts as 1. In a plain build, rules of 2 and a baseline of 8 ms let
    // the later p99 reach 208 ms.
    const qint64 allowedMsec = bystanderRuleMsec() * std::max(1, rules);
    const bool held =
        before.ownP99Msec >= 0 && during.ownP99Msec >= 0 && during.ownP99Msec <= before.ownP99Msec + allowedMsec;
    std::ostringstream text;
    text << "the bystander's p99 on the ping's own way " << during.ownP99Msec << " ms during the attack, "
         << before.ownP99Msec << " ms before it: allowed " << allowedMsec << " ms more (wall p99 "
         << during.p99Msec << " ms, " << before.p99Msec << " ms before)";
    std::cout << "[figures] " << text.str() << (held ? "" : ": NOT HELD") << std::endl;
    return (held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << text.str();
}
