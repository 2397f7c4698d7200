#pragma once

#include <QObject>

// Notices when the event loop of its thread stops turning for a while and logs a warning with how late
// the loop came back and the thread's name. It only observes: a 100 ms service timer whose ticks are
// expected 100 ms apart; a tick that comes more than 100 ms late is reported with its lateness.
//
// The gaps are measured on a monotonic clock, so a step of the wall clock is not taken for a freeze.
class EventLoopFreezeLogger : public QObject
{
public:
    static constexpr int kServiceInterval = 100;
    static constexpr qint64 kTolerance = 100;

    explicit EventLoopFreezeLogger(QObject *parent = nullptr);

    void onService();
    // The tick, given the clock reading (`clockMillis`) it happens at.
    void onServiceAt(qint64 now);

    static qint64 clockMillis();

private:
    qint64 m_lastServiceTime = 0;
};
