#pragma once

// The users and rooms that one user is told about, with their modification times and the memberships among
// them. Clients keep a copy; the checksum tells whether that copy is still current.

#include "user_to_room_relation_set.h"
#include "value_fields.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// The null chart has target user 0 and nothing in it.
class UsersToRoomsChart
{
public:
    // The modification time of each user or room, by its id.
    using LastModifiedById = QMap<qint64, qint64>;

#define UsersToRoomsChart_FIELDS(F)                                                                                    \
    F(qint64, targetUserId, {}, Value)                                                                                 \
    F(LastModifiedById, userIdToLastModifiedPairs, {}, Size)                                                           \
    F(LastModifiedById, roomIdToLastModifiedPairs, {}, Size)                                                           \
    F(UserToRoomRelationSet, userToRoomRelations, {}, Size)
    TESMAR_VALUE_FIELDS(UsersToRoomsChart)

public:
    // The raw 20-byte SHA-1 over every field (the relations' null flags aside), integers little-endian. Clients
    // compute the same digest over their copy, so the byte layout is fixed.
    QByteArray checksum() const;
};
