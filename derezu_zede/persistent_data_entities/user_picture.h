#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The property record of a user picture. It carries no data: its byte form is empty and any stored bytes read as
// the one record.
class UserPictureProperties
{
public:
    UserPictureProperties() = default;

    QByteArray toByteArray() const { return QByteArray(); }
    static UserPictureProperties fromByteArray(const QByteArray &) { return UserPictureProperties(); }
    // "UserPictureProperties[]".
    QString toString() const;

    friend bool operator==(const UserPictureProperties &, const UserPictureProperties &) { return true; }
    friend bool operator!=(const UserPictureProperties &, const UserPictureProperties &) { return false; }
};

// The image of a user with its times; the encoded image is stored and carried unchanged.
class UserPicture
{
public:
    UserPicture() = default;
    UserPicture(qint64 userId, const QByteArray &imageData, const UserPictureProperties &properties,
                qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const QByteArray &imageData() const { return m_imageData; }
    const UserPictureProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    void setUserId(qint64 userId) { m_userId = userId; }
    void setImageData(const QByteArray &imageData) { m_imageData = imageData; }
    void setProperties(const UserPictureProperties &properties) { m_properties = properties; }
    void setCreatedUtcMillis(qint64 millis) { m_createdUtcMillis = millis; }
    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }

    // Prints the image size only, never the image.
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    QByteArray m_imageData;
    UserPictureProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};
