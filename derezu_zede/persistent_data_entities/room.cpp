#include "room.h"

#include "to_string_builder.h"

Room::Room(qint64 roomId, const RoomType &roomType, const QString &roomName, const RoomProperties &properties,
           qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_roomId(roomId)
    , m_roomType(roomType)
    , m_roomName(roomName)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString Room::toString() const
{
    static const QString className = QStringLiteral("Room");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.add(QStringLiteral("m_roomType.name()"), m_roomType.name());
    builder.add(QStringLiteral("m_roomName"), m_roomName);
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(m_createdUtcMillis));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}
