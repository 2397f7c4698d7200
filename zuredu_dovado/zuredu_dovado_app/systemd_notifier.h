#pragma once

#include <QByteArray>

// The service manager's notification protocol: state lines such as "READY=1" sent as one datagram to the
// AF_UNIX socket that systemd names in $NOTIFY_SOCKET when it starts a unit of Type=notify.
class SystemdNotifier
{
public:
    // True when the process was started with a notification socket to report to.
    static bool isAvailable();

    // Sends the newline-separated assignments in one datagram; false when there is no socket or it fails.
    // Safe to call from any thread.
    static bool notify(const QByteArray &assignments);
};
