/*
 * Measures how late each tick of a repeating timer arrives and logs a warning when the delay
 * exceeds the tolerance.
 */
#include "event_loop_freeze_logger.h"

#include "monotonic_clock.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

EventLoopFreezeLogger::EventLoopFreezeLogger(QObject *parent)
    : QObject(parent)
    , m_lastServiceTime(clockMillis())
{
    auto *timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kServiceInterval);
    connect(timer, &QTimer::timeout, this, &EventLoopFreezeLogger::onService);
    timer->start();
}

qint64 EventLoopFreezeLogger::clockMillis()
{
    return monotonicMsec();
}

void EventLoopFreezeLogger::onService()
{
    onServiceAt(clockMillis());
}

void EventLoopFreezeLogger::onServiceAt(qint64 now)
{
    // With ticks at 1000 and 1350, late is 350 - 100 = 250 and is logged; a gap of 200 gives
    // exactly 100 and stays silent.
    const qint64 late = now - m_lastServiceTime - kServiceInterval;
    m_lastServiceTime = now;
    if (late <= kTolerance)
        return;
    qWarning() << "Freeze for" << late << "millis in" << QThread::currentThread()->objectName();
}
