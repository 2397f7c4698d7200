/*
 * Finds and removes memberships by their (user id, room id) pair and derives id sets and a
 * room-to-users map from the ordered list. The derived collections are made anew on each call and
 * do not follow later changes.
 */
#include "user_to_room_relation_set.h"

UserToRoomRelation UserToRoomRelationSet::find(qint64 userId, qint64 roomId) const
{
    const qsizetype index = indexOfKey({userId, roomId});
    return index < 0 ? UserToRoomRelation() : m_list.at(index);
}

void UserToRoomRelationSet::remove(qint64 userId, qint64 roomId)
{
    removeKey({userId, roomId});
}

FlatSet<qint64> UserToRoomRelationSet::userIds() const
{
    // A user occurs once per room, so memberships 1:7, 1:8 and 2:7 collect 1, 1, 2, which the set
    // reduces to 1 and 2.
    QList<qint64> ids;
    ids.reserve(m_list.size());
    for (const UserToRoomRelation &relation : m_list)
        ids.append(relation.userId());
    return FlatSet<qint64>(ids);
}

FlatSet<qint64> UserToRoomRelationSet::roomIds() const
{
    QList<qint64> ids;
    ids.reserve(m_list.size());
    for (const UserToRoomRelation &relation : m_list)
        ids.append(relation.roomId());
    return FlatSet<qint64>(ids);
}

QMap<qint64, FlatSet<qint64>> UserToRoomRelationSet::userIdsByRoomId() const
{
    // Plain lists collect the members first, so each room's set is built once instead of growing
    // by single insertions.
    QMap<qint64, QList<qint64>> userIds;
    for (const UserToRoomRelation &relation : m_list)
        userIds[relation.roomId()].append(relation.userId());
    QMap<qint64, FlatSet<qint64>> result;
    // The source map is walked in ascending room id, so every new key belongs at the end, and the
    // cend() hint tells the map so.
    for (auto it = userIds.cbegin(); it != userIds.cend(); ++it)
        result.insert(result.cend(), it.key(), FlatSet<qint64>(it.value()));
    return result;
}

QString UserToRoomRelationSet::toString() const
{
    static const QString className = QStringLiteral("UserToRoomRelationSet");
    QString text = className + QLatin1Char('[');
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        const UserToRoomRelation &relation = m_list.at(i);
        if (i > 0)
            text += QLatin1String(", ");
        text += QString::number(relation.userId()) + QLatin1Char(':') + QString::number(relation.roomId())
            + QLatin1Char(':') + relation.properties().toString();
    }
    text += QLatin1Char(']');
    return text;
}
