/*
 * Holds the identity, type, name, properties and times of one room as a plain value. Room_FIELDS
 * is the single list of fields, and TESMAR_VALUE_FIELDS declares the class contents from it. The
 * setters are written by hand and rely on the generated members being named m_ plus the field
 * name.
 */
#pragma once

#include "entity_enumerations.h"
#include "room_properties.h"
#include "value_fields.h"

#include <QString>
#include <QtGlobal>

// One room: a private chat or a public room.
class Room
{
// Each entry gives the type, the name, the initial value and the form the field takes in the debug
// text.
#define Room_FIELDS(F)                                                                                                 \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(RoomType, roomType, {RoomType::Private}, Name)                                                                   \
    F(QString, roomName, {}, Value)                                                                                    \
    F(RoomProperties, properties, {}, Text)                                                                            \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(Room)

public:
    void setRoomId(qint64 roomId)
    {
        m_roomId = roomId;
    }
    void setRoomType(const RoomType &roomType)
    {
        m_roomType = roomType;
    }
    void setRoomName(const QString &roomName)
    {
        m_roomName = roomName;
    }
    void setProperties(const RoomProperties &properties)
    {
        m_properties = properties;
    }
    void setCreatedUtcMillis(qint64 millis)
    {
        m_createdUtcMillis = millis;
    }
    // No other setter moves this time, so code that changes a room has to set it as well.
    void setLastModifiedUtcMillis(qint64 millis)
    {
        m_lastModifiedUtcMillis = millis;
    }
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(Room, Q_RELOCATABLE_TYPE);
