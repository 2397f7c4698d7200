#pragma once

// The users and rooms that one user is told about, with their modification times and the memberships among
// them. Clients keep a copy; the checksum tells whether that copy is still current.

#include "user_to_room_relation_set.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class UsersToRoomsChart
{
public:
    // The null chart.
    UsersToRoomsChart() = default;
    UsersToRoomsChart(qint64 targetUserId, const QMap<qint64, qint64> &userIdToLastModifiedPairs,
                      const QMap<qint64, qint64> &roomIdToLastModifiedPairs,
                      const UserToRoomRelationSet &userToRoomRelations);

    bool isNull() const { return m_isNull; }
    qint64 targetUserId() const { return m_targetUserId; }
    const QMap<qint64, qint64> &userIdToLastModifiedPairs() const { return m_userIdToLastModifiedPairs; }
    const QMap<qint64, qint64> &roomIdToLastModifiedPairs() const { return m_roomIdToLastModifiedPairs; }
    const UserToRoomRelationSet &userToRoomRelations() const { return m_userToRoomRelations; }

    // The raw 20-byte SHA-1 over every field (the relations' null flags aside), integers little-endian. Clients
    // compute the same digest over their copy, so the byte layout is fixed.
    QByteArray checksum() const;

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_targetUserId = 0;
    QMap<qint64, qint64> m_userIdToLastModifiedPairs;
    QMap<qint64, qint64> m_roomIdToLastModifiedPairs;
    UserToRoomRelationSet m_userToRoomRelations;
};
