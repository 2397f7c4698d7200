/*
 * Fills an import record and describes it for logs. The full constructor is what makes a record
 * non-null, even when all its values are empty; a default-constructed one stays null.
 */
#include "user_to_import.h"

#include "to_string_builder.h"

// Nothing is checked here: the name may be empty, and a room id may stand in both sets.
UserToImport::UserToImport(const QString &userName, const QString &password, const UserStatus &status, bool isAdmin,
                           const UserProperties &properties, const FlatSet<qint64> &roomIds,
                           const FlatSet<qint64> &moderatedRoomIds)
    : m_isNull(false)
    , m_userName(userName)
    , m_password(password)
    , m_status(status)
    , m_isAdmin(isAdmin)
    , m_properties(properties)
    , m_roomIds(roomIds)
    , m_moderatedRoomIds(moderatedRoomIds)
{
}

QString UserToImport::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserToImport"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_userName"), m_userName);
    // The password is held in clear text, so its characters must stay out of this text.
    builder.add(QStringLiteral("m_password.length()"), QString::number(m_password.length()));
    builder.add(QStringLiteral("m_status.name()"), m_status.name());
    builder.addBool(QStringLiteral("m_isAdmin"), m_isAdmin);
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64List(QStringLiteral("m_roomIds"), m_roomIds.values());
    builder.addInt64List(QStringLiteral("m_moderatedRoomIds"), m_moderatedRoomIds.values());
    return builder.toString();
}
