#include "user_picture.h"

#include "to_string_builder.h"

QString UserPictureProperties::toString() const
{
    static const QString className = QStringLiteral("UserPictureProperties");
    return ToStringBuilder(className).toString();
}

UserPicture::UserPicture(qint64 userId, const QByteArray &imageData, const UserPictureProperties &properties,
                         qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_userId(userId)
    , m_imageData(imageData)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString UserPicture::toString() const
{
    static const QString className = QStringLiteral("UserPicture");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    builder.add(QStringLiteral("m_imageData.length()"), QString::number(m_imageData.length()));
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(m_createdUtcMillis));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}
