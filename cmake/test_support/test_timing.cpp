#include "test_timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <climits>

int testTimeFactor()
{
    static const int factor = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("TESMAR_TEST_TIME_FACTOR", &ok);
        return ok && value > 0 ? value : 1;
    }();
    return factor;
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
