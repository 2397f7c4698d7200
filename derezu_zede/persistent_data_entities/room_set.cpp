/*
 * Adds lookups by room id to the sorted base list, whose key functions do the searching and
 * removing. Single rooms are returned as copies, so changing one does not change the set.
 */
#include "room_set.h"

Room RoomSet::findByRoomId(qint64 roomId) const
{
    const qsizetype index = indexOfKey(roomId);
    return index < 0 ? Room() : m_list.at(index);
}

void RoomSet::removeByRoomId(qint64 roomId)
{
    removeKey(roomId);
}

FlatSet<qint64> RoomSet::roomIds() const
{
    return keys();
}

RoomSet RoomSet::filteredByRoomIds(const QList<qint64> &roomIds) const
{
    // Repeated ids collapse here. With rooms 2, 5 and 9, the ids 9, 2, 9 give rooms 2 and 9.
    const FlatSet<qint64> wanted(roomIds);
    QList<Room> matches;
    for (const Room &room : m_list) {
        if (wanted.contains(room.roomId()))
            matches.append(room);
    }
    return RoomSet(matches);
}

QString RoomSet::toString() const
{
    static const QString className = QStringLiteral("RoomSet");
    QString text = className + QLatin1Char('[');
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += m_list.at(i).toString();
    }
    text += QLatin1Char(']');
    return text;
}
