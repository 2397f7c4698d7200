#pragma once

#include "disk_use_info.h"

#include <QObject>
#include <QString>

// Keeps the latest disk sample of one path, one per second while at least one monitor of the path exists.
class DiskUseInfoMonitor : public QObject
{
    Q_OBJECT

public:
    // A new monitor of the path; sampling of that path starts if it was not running.
    static DiskUseInfoMonitor *create(const QString &path, QObject *parent);

    const QString &path() const { return m_path; }

    // The latest sample; null until the first one arrives.
    virtual const DiskUseInfo &diskUseInfo() const = 0;

signals:
    void changed();

protected:
    DiskUseInfoMonitor(const QString &path, QObject *parent) : QObject(parent), m_path(path) {}

private:
    QString m_path;
};
