#pragma once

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
public:
    RoomPicture() = default;
    RoomPicture(qint64 roomId, const QByteArray &imageData, const RoomPictureProperties &properties,
                qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 roomId() const { return m_roomId; }
    const QByteArray &imageData() const { return m_imageData; }
    const RoomPictureProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    void setRoomId(qint64 roomId) { m_roomId = roomId; }
    void setImageData(const QByteArray &imageData) { m_imageData = imageData; }
    void setProperties(const RoomPictureProperties &properties) { m_properties = properties; }
    void setCreatedUtcMillis(qint64 millis) { m_createdUtcMillis = millis; }
    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }

    // Prints the image size only, never the image.
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_roomId = 0;
    QByteArray m_imageData;
    RoomPictureProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};
