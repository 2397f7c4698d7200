#pragma once

#include "flat_set.h"

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

// The ids of one user's unread text messages, grouped by room. The storage cache saves summaries in their byte
// form.
class UnreadTextMessagesSummary
{
public:
    UnreadTextMessagesSummary() = default;
    UnreadTextMessagesSummary(qint64 userId, const QMap<qint64, FlatSet<qint64>> &unreadTextMessageIdsByRoomId);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const QMap<qint64, FlatSet<qint64>> &unreadTextMessageIdsByRoomId() const { return m_unreadTextMessageIdsByRoomId; }

    // The number of unread messages in the room; 0 for a room without entry.
    int unreadTextMessageCount(qint64 roomId) const;

    // An ArgList: Int64 user id, then per room in ascending id an Int64 room id and an Int64List of its
    // message ids. The null summary is empty bytes.
    QByteArray toByteArray() const;
    // Empty bytes give the null summary silently; unreadable bytes give it with one critical line.
    static UnreadTextMessagesSummary fromByteArray(const QByteArray &bytes);

    friend bool operator==(const UnreadTextMessagesSummary &a, const UnreadTextMessagesSummary &b)
    {
        return a.m_isNull == b.m_isNull && a.m_userId == b.m_userId
            && a.m_unreadTextMessageIdsByRoomId == b.m_unreadTextMessageIdsByRoomId;
    }
    friend bool operator!=(const UnreadTextMessagesSummary &a, const UnreadTextMessagesSummary &b) { return !(a == b); }

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    QMap<qint64, FlatSet<qint64>> m_unreadTextMessageIdsByRoomId;
};
