#include "test_timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

// The machine's load as a scale of the time a test gets: 1 plus the larger of the 1- and 5-minute load averages per
// core (a machine whose cores each run one other task gives the tests half of their time). 0 when unknown.
double loadScaleNow()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readLine().split(' ');
    bool ok1 = false;
    bool ok5 = false;
    const double load = std::max(fields.value(0).toDouble(&ok1), fields.value(1).toDouble(&ok5));
    const int cores = std::max(1, QThread::idealThreadCount());
    return ok1 && ok5 ? 1.0 + load / cores : 0;
}

} // namespace

int testTimeFactor()
{
    // The factor given for the load at the start, and that load's scale (scripts/test passes the one it took,
    // which counts the load its own suites were to add; otherwise the load when this program first asks).
    static const int givenFactor = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("TESMAR_TEST_TIME_FACTOR", &ok);
        return ok && value > 0 ? value : 1;
    }();
    static const double startScale = [] {
        bool ok = false;
        const double given = qEnvironmentVariable("TESMAR_TEST_LOAD_SCALE").toDouble(&ok);
        return ok && given > 0 ? given : loadScaleNow();
    }();
    // The load while the tests run: a machine that has become busier than it was at the start stretches the
    // ceilings by as much, read at most once a second. Never below the factor given.
    static std::atomic<int> factor{givenFactor};
    static std::atomic<qint64> readAtMsec{-1};
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    const qint64 now = clock.elapsed();
    qint64 readAt = readAtMsec.load(std::memory_order_relaxed);
    if (startScale > 0 && (readAt < 0 || now - readAt >= 1000)
        && readAtMsec.compare_exchange_strong(readAt, now, std::memory_order_relaxed)) {
        const double scale = loadScaleNow();
        factor.store(scale > startScale ? int(std::ceil(givenFactor * scale / startScale)) : givenFactor,
                     std::memory_order_relaxed);
    }
    return factor.load(std::memory_order_relaxed);
}

int waitCeilingMs(int baseMs)
{
    const long long stretched = static_cast<long long>(baseMs) * testTimeFactor();
    return stretched > INT_MAX ? INT_MAX : static_cast<int>(stretched);
}

void processEventsOrSleep(int maxMsec)
{
    // The timer's event ends the wait when nothing else does.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(maxMsec);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
