#pragma once

#include <QtGlobal>

#include <chrono>

// Milliseconds on the system's monotonic clock (since boot, so never 0 in practice): elapsed time that a step of the
// wall clock does not move. Any thread.
inline qint64 monotonicMsec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
