#pragma once

// Assembles the server's health record: uptime, disk space of the database and of the attachments, memory and
// processor use. A record is measured at most once per 1000 ms, and only when asked for; requests in between get
// the same record.
//
// Main thread only; the monitors refresh their figures on their own worker threads, and a record carries the
// latest figures they hold.

#include "zuredu_dovado_health.h"

#include <QObject>
#include <QString>

#include <functional>

class CpuUseInfoMonitor;
class DiskUseInfoMonitor;
class Engine;

class ZureduDovadoHealthProbe : public QObject
{
    Q_OBJECT

public:
    // The current UTC time in milliseconds.
    using Clock = std::function<qint64()>;

    ZureduDovadoHealthProbe(Engine *engine, const QString &attachmentsDirectory, QObject *parent);
    // The same with another clock, for tests that step through time.
    ZureduDovadoHealthProbe(Engine *engine, const QString &attachmentsDirectory, QObject *parent, Clock clock);

    // The record measured now, or the previous one when that is at most 1000 ms old.
    const ZureduDovadoHealth &health();

private:
    ZureduDovadoHealth measure(qint64 nowUtcMillis) const;

    ZureduDovadoHealth m_cachedHealth;
    Clock m_clock;
    qint64 m_startedUtcMillis = 0;
    qint64 m_lastSamplingUtcMillis = 0;
    CpuUseInfoMonitor *m_cpuUseInfoMonitor = nullptr;
    DiskUseInfoMonitor *m_databaseDiskUseInfoMonitor = nullptr;
    DiskUseInfoMonitor *m_attachmentsDiskUseInfoMonitor = nullptr;
};
