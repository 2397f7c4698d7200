#pragma once

// One user account: id, login name, password hash, status, administrator flag, profile and times.

#include "entity_enumerations.h"
#include "user_properties.h"
#include "value_fields.h"

#include <QString>

class User
{
#define User_FIELDS(F)                                                                                                 \
    F(qint64, userId, {}, "m_userId")                                                                                  \
    F(QString, userName, {}, "m_userName")                                                                             \
    /* Never part of the text. */                                                                                      \
    F(QString, passwordHash, {}, "")                                                                                   \
    F(UserStatus, status, {UserStatus::Active}, "m_status.name()")                                                     \
    F(bool, isAdmin, {}, "m_isAdmin")                                                                                  \
    F(UserProperties, properties, {}, "m_properties.toString()")                                                       \
    F(qint64, createdUtcMillis, {}, "m_createdUtcMillis")                                                              \
    F(qint64, lastModifiedUtcMillis, {}, "m_lastModifiedUtcMillis")
    TESMAR_VALUE_FIELDS(User)

public:
    // The nickname, else first and last name, else the user name.
    QString displayName() const;

    // The stored form of a password: the lower-case hexadecimal SHA-1 of its UTF-8 bytes. Clients and peers
    // compute the same form, so it cannot change without them.
    static QString passwordHashFromPassword(const QString &password);
};

// Every member is a Qt value or a plain number, so lists may move users by copying their bytes.
Q_DECLARE_TYPEINFO(User, Q_RELOCATABLE_TYPE);
