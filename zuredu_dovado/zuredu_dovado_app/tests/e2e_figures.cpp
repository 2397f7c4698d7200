#include "e2e_figures.h"

#include "e2e_client.h"
#include "process_helpers.h"
#include "test_timing.h"

#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QThread>

#include <algorithm>
#include <optional>
#include <iostream>
#include <sstream>
#include <utility>

#include <unistd.h>

using namespace client_server_protocol;

namespace {

qint64 percentileOf(const QList<qint64> &sortedTimes, double share)
{
    return sortedTimes.at(std::min<qsizetype>(sortedTimes.size() - 1, share * sortedTimes.size()));
}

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

// The waits for a processor so far, in microseconds, of the pinger's own thread and of the server's threads that a
// ping passes: its main thread and its socket workers.
class RunQueueWaits
{
public:
    explicit RunQueueWaits(qint64 serverProcessId)
        : m_serverProcessId(serverProcessId)
        , m_workerIds(threadIdsOf(serverProcessId, QStringLiteral("TcpSocketWorker")))
    {
    }

    struct Sample {
        qint64 ownThreadUsec = 0;
        qint64 mainThreadUsec = 0;
        QList<qint64> workerUsec;
    };

    Sample sample() const
    {
        Sample taken;
        taken.ownThreadUsec = runQueueWaitUsecOf(getpid(), gettid());
        taken.mainThreadUsec = runQueueWaitUsecOf(m_serverProcessId, m_serverProcessId);
        for (const qint64 workerId : m_workerIds)
            taken.workerUsec.append(runQueueWaitUsecOf(m_serverProcessId, workerId));
        return taken;
    }

    // What the ping waited for a processor between the two samples, at the least: the pinger's thread's wait and
    // the largest wait of one of the server's threads. The server's threads wait side by side, so their waits are
    // not added up: the figure may leave some of the machine's other work in, and takes out no more than one of
    // the server's threads waited. A thread that could not be read counts nothing.
    static qint64 waitedUsec(const Sample &from, const Sample &to)
    {
        const auto delta = [](qint64 before, qint64 after) { return before >= 0 && after >= before ? after - before : 0; };
        qint64 server = delta(from.mainThreadUsec, to.mainThreadUsec);
        for (qsizetype i = 0; i < std::min(from.workerUsec.size(), to.workerUsec.size()); ++i)
            server = std::max(server, delta(from.workerUsec.at(i), to.workerUsec.at(i)));
        return delta(from.ownThreadUsec, to.ownThreadUsec) + server;
    }

private:
    const qint64 m_serverProcessId;
    const QList<qint64> m_workerIds;
};

} // namespace

PingFigures pingFigures(E2eClient &client, int count, const std::function<bool()> &betweenPings)
{
    QList<qint64> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto answer =
            client.call<TcpPingResponse>(TcpPingRequest(client.nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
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
    m_thread.reset(QThread::create([this, port, userName, password, serverProcessId] {
        E2eClient client(port);
        if (!client.waitForEncrypted() || !client.handshake()
            || client.login(userName, password).status() != LoginResponseStatus::Success) {
            m_state = -1;
            return;
        }
        m_state = 1;
        // A ping every few milliseconds whether the last was answered or not, as a user's clicks come: a stall
        // delays every ping sent while it lasts, not only the one under way.
        QElapsedTimer clock;
        clock.start();
        QHash<quint32, qint64> sentAt;
        const std::optional<RunQueueWaits> waits =
            serverProcessId > 0 ? std::optional<RunQueueWaits>(serverProcessId) : std::nullopt;
        QHash<quint32, RunQueueWaits::Sample> waitsAtSending;
        qint64 nextPingMsec = 0;
        const auto takeAnswers = [&] {
            const auto answers = client.received<TcpPingResponse>();
            const RunQueueWaits::Sample waitsNow =
                waits && !answers.isEmpty() ? waits->sample() : RunQueueWaits::Sample();
            for (const auto &answer : answers) {
                const auto sent = sentAt.constFind(answer->requestId());
                if (sent != sentAt.cend()) {
                    const qint64 roundTripMsec = clock.elapsed() - sent.value();
                    const QMutexLocker locker(&m_timesMutex);
                    m_times.append(roundTripMsec);
                    if (waits) {
                        const qint64 waitedUsec =
                            RunQueueWaits::waitedUsec(waitsAtSending.take(answer->requestId()), waitsNow);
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
        m_allAnswered = sentAt.isEmpty();
    }));
    m_thread->start();
}

PingerThread::~PingerThread()
{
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
    E2eClient::waitFor([&] {
        const QMutexLocker locker(&m_timesMutex);
        return m_times.size() >= count || m_state.load() != 1;
    });
    const QMutexLocker locker(&m_timesMutex);
    return figuresOf(std::exchange(m_times, {}), std::exchange(m_ownTimes, {}));
}

PingFigures PingerThread::stop(bool *allAnswered)
{
    m_isStopping = true;
    m_thread->wait();
    *allAnswered = m_allAnswered;
    return figuresOf(std::exchange(m_times, {}), std::exchange(m_ownTimes, {}));
}

void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib)
{
    std::cout << "[figures] " << name << ": other user's pings answered " << pings.answered << ", p50 "
              << pings.p50Msec << " ms, p99 " << pings.p99Msec << " ms, max " << pings.maxMsec << " ms";
    if (pings.ownP99Msec >= 0)
        std::cout << " (p99 " << pings.ownP99Msec << " ms less the waits for a processor)";
    std::cout << "; server RSS "
              << rssBeforeKib / 1024 << " MiB -> " << rssAfterKib / 1024 << " MiB (+"
              << (rssAfterKib - rssBeforeKib) / 1024 << " MiB)" << std::endl;
}

void BystanderFigures::print(const std::string &before, const std::string &during) const
{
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
    const qint64 allowed =
        std::min(bound.ceilingMsec, std::max(boundMsec(bound.quickMachineMsec), bound.ratio * beforeP99Msec));
    const bool held = beforeP99Msec >= 0 && duringP99Msec >= 0 && duringP99Msec <= allowed;
    std::ostringstream text;
    text << "the bystanders' p99 " << duringP99Msec << " ms during the attack, " << beforeP99Msec
         << " ms before it: allowed " << allowed << " ms (the larger of " << bound.ratio << " times before and "
         << bound.quickMachineMsec << " ms times the time factor " << testTimeFactor() << ", at most "
         << bound.ceilingMsec << " ms)";
    std::cout << "[figures] " << text.str() << (held ? "" : ": NOT HELD") << std::endl;
    return (held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << text.str();
}
