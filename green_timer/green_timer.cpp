#include "green_timer.h"

#include "impl/green_timer_context.h"

using green_timer_impl::GreenTimerContext;

GreenTimer::GreenTimer(QObject *parent)
    : QObject(parent)
{
}

GreenTimer::~GreenTimer()
{
    if (m_queuedIn)
        GreenTimerContext::detach(this, GreenTimerContext::Detach::Destroyed);
}

void GreenTimer::setInterval(qint64 msec)
{
    m_interval = msec;
}

void GreenTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
}

void GreenTimer::start()
{
    GreenTimerContext::instance()->start(this, m_interval);
}

void GreenTimer::start(qint64 msec)
{
    // The interval is stored once the timer is queued here: when it comes from another thread's context,
    // that thread may be reading it to re-arm the timer until the start has taken it out there.
    GreenTimerContext::instance()->start(this, msec);
    m_interval = msec;
}

void GreenTimer::stop()
{
    if (m_queuedIn)
        GreenTimerContext::detach(this, GreenTimerContext::Detach::Stopped);
}

bool GreenTimer::isActive() const
{
    const GreenTimerContext *context = GreenTimerContext::current();
    return context != nullptr && context->isActive(this);
}

void GreenTimer::onContextTimeout()
{
    if (!m_singleShot)
        GreenTimerContext::instance()->start(this, m_interval);
    emit timeout();
}
