/*
 * Tells a full disk by the device's resource error and logs it through the shared limiter, which
 * is asked per folder whether to admit the line.
 */
#include "full_disk_log.h"

#include "peer_log_limiter.h"

#include <QDebug>
#include <QFileDevice>

bool failedForFullDisk(const QFileDevice &device)
{
    return device.error() == QFileDevice::ResourceError;
}

void warnFullDisk(const QString &folder, const QString &what, const QString &path, const QString &reason)
{
    if (PeerLogLimiter::instance().admit(folder, "full disk"))
        qWarning().noquote() << "The disk is full:" << what << "could not be written to" << path
                             << "(" + reason + ")";
}
