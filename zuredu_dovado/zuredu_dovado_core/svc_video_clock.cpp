/*
 * Supplies the real clocks: steady_clock for elapsed times, Qt's UTC time for timestamps.
 */
#include "svc_video_clock.h"

#include <QDateTime>

#include <chrono>

SvcVideoClock SvcVideoClock::system()
{
    SvcVideoClock clock;
    clock.monotonicMillis = [] {
        // The cast drops fractions: 1.9 ms reads as 1.
        return qint64(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    clock.utcMillis = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return clock;
}
