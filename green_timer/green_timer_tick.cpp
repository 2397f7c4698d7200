/*
 * Binds to the constructing thread's timer context, creating it if needed, and runs its tick
 * directly.
 */
#include "green_timer_tick.h"

#include "impl/green_timer_context.h"

GreenTimerTick::GreenTimerTick()
    : m_context(green_timer_impl::GreenTimerContext::instance())
{
}

void GreenTimerTick::run()
{
    m_context->onTick();
}
