#pragma once

namespace green_timer_impl {
class GreenTimerContext;
} // namespace green_timer_impl

// The calling thread's tick, to be run by hand: fires every green timer of this thread that is due, as the
// thread's 50 ms tick does. For a benchmark that measures a tick without waiting for one.
class GreenTimerTick
{
public:
    // Takes the calling thread's timers; the tick must run on that thread.
    GreenTimerTick();

    void run();

private:
    green_timer_impl::GreenTimerContext *m_context;
};
