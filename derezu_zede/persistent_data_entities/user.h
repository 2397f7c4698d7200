#pragma once

// One user account: id, login name, password hash, status, administrator flag, profile and times.

#include "entity_enumerations.h"
#include "user_properties.h"
#include "value_fields.h"

#include <QString>

class User
{
#define User_FIELDS(F)                                                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(QString, userName, {}, Value)                                                                                    \
    /* Never part of the text. */                                                                                      \
    F(QString, passwordHash, {}, Hidden)                                                                               \
    F(UserStatus, status, {UserStatus::Active}, Name)                                                                  \
    F(bool, isAdmin, {}, Value)                                                                                        \
    F(UserProperties, properties, {}, Text)                                                                            \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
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
