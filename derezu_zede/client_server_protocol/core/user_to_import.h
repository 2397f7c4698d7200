#pragma once

#include "entity_enumerations.h"
#include "flat_set.h"
#include "user_properties.h"

#include <QString>

// One account that an ImportUsersRequest asks the server to create, with the rooms it joins.
class UserToImport
{
public:
    // The null record.
    UserToImport() = default;
    UserToImport(const QString &userName, const QString &password, const UserStatus &status, bool isAdmin,
                 const UserProperties &properties, const FlatSet<qint64> &roomIds,
                 const FlatSet<qint64> &moderatedRoomIds);

    bool isNull() const { return m_isNull; }
    const QString &userName() const { return m_userName; }
    // In clear text; the import hashes it (an empty one makes the import choose a random password).
    const QString &password() const { return m_password; }
    const UserStatus &status() const { return m_status; }
    bool isAdmin() const { return m_isAdmin; }
    const UserProperties &properties() const { return m_properties; }
    // Rooms the user joins as a member.
    const FlatSet<qint64> &roomIds() const { return m_roomIds; }
    // Public rooms the user joins as a moderator.
    const FlatSet<qint64> &moderatedRoomIds() const { return m_moderatedRoomIds; }

    // The password shows only by its length.
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_userName;
    QString m_password;
    UserStatus m_status = UserStatus(UserStatus::Active);
    bool m_isAdmin = false;
    UserProperties m_properties;
    FlatSet<qint64> m_roomIds;
    FlatSet<qint64> m_moderatedRoomIds;
};
