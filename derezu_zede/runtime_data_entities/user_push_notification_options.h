#pragma once

// A user session's choice of whether it wants push notifications, and in which presence statuses of its user.
// Sent by clients in SetUserPushNotificationOptionsRequest and kept in the session snapshots.

#include "flat_set.h"
#include "presence_status.h"

#include <QByteArray>
#include <QString>

class UserPushNotificationOptions
{
public:
    // Enabled, in Available, Away, BusyWorking, Sleeping and BusyMeeting.
    UserPushNotificationOptions();
    UserPushNotificationOptions(bool isPushNotificationsEnabled,
                                const FlatSet<PresenceStatus> &presenceStatusesWithPushEnabled);

    bool isPushNotificationsEnabled() const { return m_isPushNotificationsEnabled; }
    const FlatSet<PresenceStatus> &presenceStatusesWithPushEnabled() const
    {
        return m_presenceStatusesWithPushEnabled;
    }

    // An ArgList: Bool, then Int8List of the statuses in ascending order.
    QByteArray toByteArray() const;
    // Never fails: empty bytes give the defaults silently, unreadable bytes give them after one critical line.
    // Status numbers are kept as they come, known to the enumeration or not.
    static UserPushNotificationOptions fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const UserPushNotificationOptions &, const UserPushNotificationOptions &) = default;

private:
    bool m_isPushNotificationsEnabled = true;
    FlatSet<PresenceStatus> m_presenceStatusesWithPushEnabled;
};
