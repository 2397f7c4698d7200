#pragma once

// One user account: id, login name, password hash, status, administrator flag, profile and times.

#include "entity_enumerations.h"
#include "user_properties.h"

#include <QString>

class User
{
public:
    // The null user.
    User() = default;
    User(qint64 userId, const QString &userName, const QString &passwordHash, const UserStatus &status, bool isAdmin,
         const UserProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const QString &userName() const { return m_userName; }
    const QString &passwordHash() const { return m_passwordHash; }
    const UserStatus &status() const { return m_status; }
    bool isAdmin() const { return m_isAdmin; }
    const UserProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // The nickname, else first and last name, else the user name.
    QString displayName() const;

    // The stored form of a password: the lower-case hexadecimal SHA-1 of its UTF-8 bytes. Clients and peers
    // compute the same form, so it cannot change without them.
    static QString passwordHashFromPassword(const QString &password);

    // The password hash is never part of it.
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    QString m_userName;
    QString m_passwordHash;
    UserStatus m_status = UserStatus(UserStatus::Active);
    bool m_isAdmin = false;
    UserProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};

// Every member is a Qt value or a plain number, so lists may move users by copying their bytes.
Q_DECLARE_TYPEINFO(User, Q_RELOCATABLE_TYPE);
