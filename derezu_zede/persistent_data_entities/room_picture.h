#pragma once

#include "value_fields.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The property record of a room picture. It carries no data: its byte form is empty and any stored bytes read as
// the one record.
class RoomPictureProperties
{
public:
    RoomPictureProperties() = default;

    QByteArray toByteArray() const { return QByteArray(); }
    static RoomPictureProperties fromByteArray(const QByteArray &) { return RoomPictureProperties(); }
    // "RoomPictureProperties[]".
    QString toString() const;

    friend bool operator==(const RoomPictureProperties &, const RoomPictureProperties &) { return true; }
    friend bool operator!=(const RoomPictureProperties &, const RoomPictureProperties &) { return false; }
};

// The image of a room with its times; the encoded image is stored and carried unchanged.
class RoomPicture
{
#define RoomPicture_FIELDS(F)                                                                                          \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* Printed by its size only, never the image. */                                                                   \
    F(QByteArray, imageData, {}, Size)                                                                                 \
    F(RoomPictureProperties, properties, {}, Text)                                                                     \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(RoomPicture)

public:
    void setRoomId(qint64 roomId)
    {
        m_roomId = roomId;
    }
    void setImageData(const QByteArray &imageData)
    {
        m_imageData = imageData;
    }
    void setProperties(const RoomPictureProperties &properties)
    {
        m_properties = properties;
    }
    void setCreatedUtcMillis(qint64 millis)
    {
        m_createdUtcMillis = millis;
    }
    void setLastModifiedUtcMillis(qint64 millis)
    {
        m_lastModifiedUtcMillis = millis;
    }
};
