#include "e2e_figures.h"

#include "e2e_client.h"
#include "test_timing.h"

#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <utility>

using namespace client_server_protocol;

namespace {

PingFigures figuresOf(QList<qint64> times)
{
    PingFigures figures;
    figures.answered = static_cast<int>(times.size());
    if (times.isEmpty())
        return figures;
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) { return times.at(std::min<qsizetype>(times.size() - 1, share * times.size())); };
    figures.p50Msec = at(0.5);
    figures.p99Msec = at(0.99);
    figures.maxMsec = times.last();
    return figures;
}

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

PingerThread::PingerThread(quint16 port, const QString &userName, const QString &password)
{
    m_thread.reset(QThread::create([this, port, userName, password] {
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
        qint64 nextPingMsec = 0;
        const auto takeAnswers = [&] {
            for (const auto &answer : client.received<TcpPingResponse>()) {
                const auto sent = sentAt.constFind(answer->requestId());
                if (sent != sentAt.cend()) {
                    const QMutexLocker locker(&m_timesMutex);
                    m_times.append(clock.elapsed() - sent.value());
                    sentAt.erase(sent);
                }
            }
            client.forgetReceived();
        };
        while (!m_isStopping.load() && client.isConnected()) {
            const quint32 requestId = client.nextRequestId();
            sentAt.insert(requestId, clock.elapsed());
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
    return figuresOf(std::exchange(m_times, {}));
}

PingFigures PingerThread::stop(bool *allAnswered)
{
    m_isStopping = true;
    m_thread->wait();
    *allAnswered = m_allAnswered;
    return figuresOf(std::exchange(m_times, {}));
}

void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib)
{
    std::cout << "[figures] " << name << ": other user's pings answered " << pings.answered << ", p50 "
              << pings.p50Msec << " ms, p99 " << pings.p99Msec << " ms, max " << pings.maxMsec << " ms; server RSS "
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
