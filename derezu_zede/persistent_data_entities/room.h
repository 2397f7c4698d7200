#pragma once

#include "entity_enumerations.h"
#include "room_properties.h"

#include <QString>
#include <QtGlobal>

// One room: a private chat or a public room.
class Room
{
public:
    Room() = default;
    Room(qint64 roomId, const RoomType &roomType, const QString &roomName, const RoomProperties &properties,
         qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 roomId() const { return m_roomId; }
    RoomType roomType() const { return m_roomType; }
    const QString &roomName() const { return m_roomName; }
    const RoomProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    void setRoomId(qint64 roomId) { m_roomId = roomId; }
    void setRoomType(const RoomType &roomType) { m_roomType = roomType; }
    void setRoomName(const QString &roomName) { m_roomName = roomName; }
    void setProperties(const RoomProperties &properties) { m_properties = properties; }
    void setCreatedUtcMillis(qint64 millis) { m_createdUtcMillis = millis; }
    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_roomId = 0;
    RoomType m_roomType = RoomType::Private;
    QString m_roomName;
    RoomProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(Room, Q_RELOCATABLE_TYPE);
