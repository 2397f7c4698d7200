/*
 * Converts a session's push notification choice to bytes, back from bytes, and to text. Writing
 * and reading share one fixed order, the switch and then the status numbers, so the two methods
 * must change together. Reading falls back to the default constructor when there is nothing
 * usable.
 */
#include "user_push_notification_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>
#include <QStringList>

// The switch takes its value, true, from the member initializer; only the statuses need setting
// here.
UserPushNotificationOptions::UserPushNotificationOptions()
    : m_presenceStatusesWithPushEnabled(
          {PresenceStatus(PresenceStatus::Available), PresenceStatus(PresenceStatus::Away),
           PresenceStatus(PresenceStatus::BusyWorking), PresenceStatus(PresenceStatus::Sleeping),
           PresenceStatus(PresenceStatus::BusyMeeting)})
{
}

UserPushNotificationOptions::UserPushNotificationOptions(bool isPushNotificationsEnabled,
                                                         const FlatSet<PresenceStatus> &presenceStatusesWithPushEnabled)
    : m_isPushNotificationsEnabled(isPushNotificationsEnabled)
    , m_presenceStatusesWithPushEnabled(presenceStatusesWithPushEnabled)
{
}

QByteArray UserPushNotificationOptions::toByteArray() const
{
    QList<qint8> statuses;
    statuses.reserve(m_presenceStatusesWithPushEnabled.size());
    // Each status is narrowed to one signed byte, so its number must lie within -128 to 127 to
    // survive the round trip.
    for (const PresenceStatus &status : m_presenceStatusesWithPushEnabled)
        statuses.append(static_cast<qint8>(status.toInt()));
    ArgList args;
    args.appendBool(m_isPushNotificationsEnabled);
    args.appendInt8List(statuses);
    return args.toByteArray();
}

UserPushNotificationOptions UserPushNotificationOptions::fromByteArray(const QByteArray &bytes)
{
    // Returning early keeps absent options from being reported as an error; the session snapshot
    // passes empty bytes when its map has no options entry.
    if (bytes.isEmpty())
        return UserPushNotificationOptions();
    ArgReader reader(bytes);
    const bool isEnabled = reader.readBool();
    const QList<qint8> numbers = reader.readInt8List();
    // One check covers both reads. If the switch is readable but the list is not, the switch is
    // dropped too, so the result is never half read.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UserPushNotificationOptions();
    }
    QList<PresenceStatus> statuses;
    statuses.reserve(numbers.size());
    for (const qint8 number : numbers)
        statuses.append(PresenceStatus::fromRawInt8(number));
    // Building the set from the list merges repeated numbers.
    return UserPushNotificationOptions(isEnabled, FlatSet<PresenceStatus>(statuses));
}

QString UserPushNotificationOptions::toString() const
{
    static const QString className = QStringLiteral("UserPushNotificationOptions");
    QStringList numbers;
    numbers.reserve(m_presenceStatusesWithPushEnabled.size());
    for (const PresenceStatus &status : m_presenceStatusesWithPushEnabled)
        numbers.append(QString::number(status.toInt()));
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isPushNotificationsEnabled"), m_isPushNotificationsEnabled);
    // Statuses numbered 1 and 3 would show as {1,3}, and an empty set as {}.
    builder.add(QStringLiteral("m_presenceStatusesWithPushEnabled"),
                QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}'));
    return builder.toString();
}
