#pragma once

#include "cpu_use_info.h"

#include <QObject>

// Keeps the latest processor sample, one per second while at least one monitor exists.
class CpuUseInfoMonitor : public QObject
{
    Q_OBJECT

public:
    // A new monitor; sampling starts if it was not running.
    static CpuUseInfoMonitor *create(QObject *parent);

    // The latest sample; null until the first one arrives.
    virtual const CpuUseInfo &cpuUseInfo() const = 0;

signals:
    void changed();

protected:
    explicit CpuUseInfoMonitor(QObject *parent) : QObject(parent) {}
};
