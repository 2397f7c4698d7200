#include "room_picture.h"

#include "to_string_builder.h"

QString RoomPictureProperties::toString() const
{
    static const QString className = QStringLiteral("RoomPictureProperties");
    return ToStringBuilder(className).toString();
}

RoomPicture::RoomPicture(qint64 roomId, const QByteArray &imageData, const RoomPictureProperties &properties,
                         qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_roomId(roomId)
    , m_imageData(imageData)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString RoomPicture::toString() const
{
    static const QString className = QStringLiteral("RoomPicture");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.add(QStringLiteral("m_imageData.size()"), QString::number(m_imageData.length()));
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(m_createdUtcMillis));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}
