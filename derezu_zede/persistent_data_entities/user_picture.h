#pragma once

#include "value_fields.h"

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
#define UserPicture_FIELDS(F)                                                                                          \
    F(qint64, userId, {}, Value)                                                                                       \
    /* Printed by its size only, never the image. */                                                                   \
    F(QByteArray, imageData, {}, Length)                                                                               \
    F(UserPictureProperties, properties, {}, Text)                                                                     \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(UserPicture)

public:
    void setUserId(qint64 userId)
    {
        m_userId = userId;
    }
    void setImageData(const QByteArray &imageData)
    {
        m_imageData = imageData;
    }
    void setProperties(const UserPictureProperties &properties)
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
