#include "e2e_figures.h"

#include "e2e_client.h"
#include "test_timing.h"

#include "tcp_ping_request.h"
#include "tcp_ping_response.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <iostream>

using namespace client_server_protocol;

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

void printFigures(const char *name, const PingFigures &pings, qint64 rssBeforeKib, qint64 rssAfterKib)
{
    std::cout << "[figures] " << name << ": other user's pings answered " << pings.answered << ", p50 "
              << pings.p50Msec << " ms, p99 " << pings.p99Msec << " ms, max " << pings.maxMsec << " ms; server RSS "
              << rssBeforeKib / 1024 << " MiB -> " << rssAfterKib / 1024 << " MiB (+"
              << (rssAfterKib - rssBeforeKib) / 1024 << " MiB)" << std::endl;
}

qint64 boundMsec(qint64 quickMachineMsec)
{
    return quickMachineMsec * testTimeFactor();
}
