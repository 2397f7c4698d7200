#pragma once

#include <QtGlobal>

#include <functional>

// The two clocks of the video-quality bookkeeping: a monotonic one for the elapsed times (last frame, last
// lowering, last raising, last overload, age of a pending event) and the UTC wall clock whose readings go into
// the delivery samples. Tests step both by hand.
class SvcVideoClock
{
public:
    // Milliseconds of a clock that never goes back; only differences of its readings mean anything.
    std::function<qint64()> monotonicMillis;
    // The current UTC time in milliseconds.
    std::function<qint64()> utcMillis;

    static SvcVideoClock system();
};
