/*
 * Keeps a map from user property to directory attribute name and converts it to bytes and text. A
 * mapping starts with all mappable keys present and empty, and the setter only replaces or adds
 * entries, so exports include the unfilled keys too. The byte form is a run of pairs, key number
 * then name, with no count in front; the reader goes on until the bytes end.
 */
#include "directory_field_mapping.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

// Entering the keys up front lets the defaulted comparison work on whole maps: a key never set and
// a key set to an empty name compare equal.
DirectoryFieldMapping::DirectoryFieldMapping()
{
    for (const UserPropertyKey &key : mappableUserPropertyKeys())
        m_attributeNameByUserPropertyKey.insert(key, QString());
}

const QList<UserPropertyKey> &DirectoryFieldMapping::mappableUserPropertyKeys()
{
    // Built on the first call and shared afterwards. The order here does not carry over to the
    // map, which QMap keeps sorted by key.
    static const QList<UserPropertyKey> keys = {
        UserPropertyKey::FirstName,      UserPropertyKey::MiddleName,        UserPropertyKey::LastName,
        UserPropertyKey::Title,          UserPropertyKey::UserAvatar,        UserPropertyKey::Nickname,
        UserPropertyKey::DateOfBirth,    UserPropertyKey::JobTitle,          UserPropertyKey::JobDepartment,
        UserPropertyKey::JobDescription, UserPropertyKey::PhoneNumbers,      UserPropertyKey::EmailAddresses,
        UserPropertyKey::SocialProfileUrls, UserPropertyKey::PostalAddresses};
    return keys;
}

const DirectoryFieldMapping &DirectoryFieldMapping::emptyMapping()
{
    static const DirectoryFieldMapping mapping;
    return mapping;
}

const DirectoryFieldMapping &DirectoryFieldMapping::defaultMapping()
{
    // The lambda allows the shared object to be const although it is filled through a setter. Ten
    // of the fourteen keys get a name; Title, DateOfBirth, JobDescription and SocialProfileUrls
    // stay empty.
    static const DirectoryFieldMapping mapping = [] {
        DirectoryFieldMapping result;
        result.setAttributeName(UserPropertyKey::FirstName, QStringLiteral("givenName"));
        result.setAttributeName(UserPropertyKey::MiddleName, QStringLiteral("initials"));
        result.setAttributeName(UserPropertyKey::LastName, QStringLiteral("sn"));
        result.setAttributeName(UserPropertyKey::UserAvatar, QStringLiteral("thumbnailPhoto"));
        result.setAttributeName(UserPropertyKey::Nickname, QStringLiteral("displayName"));
        // The LDAP attribute "title" holds a person's job title, hence JobTitle and not Title.
        result.setAttributeName(UserPropertyKey::JobTitle, QStringLiteral("title"));
        result.setAttributeName(UserPropertyKey::JobDepartment, QStringLiteral("department"));
        result.setAttributeName(UserPropertyKey::PhoneNumbers, QStringLiteral("telephoneNumber"));
        result.setAttributeName(UserPropertyKey::EmailAddresses, QStringLiteral("mail"));
        result.setAttributeName(UserPropertyKey::PostalAddresses, QStringLiteral("streetAddress"));
        return result;
    }();
    return mapping;
}

QString DirectoryFieldMapping::attributeName(const UserPropertyKey &key) const
{
    return m_attributeNameByUserPropertyKey.value(key);
}

void DirectoryFieldMapping::setAttributeName(const UserPropertyKey &key, const QString &attributeName)
{
    // Replaces an earlier name. A key outside the mappable list is accepted as well and becomes an
    // extra entry.
    m_attributeNameByUserPropertyKey.insert(key, attributeName);
}

QByteArray DirectoryFieldMapping::toByteArray() const
{
    ArgList args;
    // Keys with empty names are written too, so a fresh mapping gives fourteen pairs, in the map's
    // key order.
    for (auto it = m_attributeNameByUserPropertyKey.cbegin(); it != m_attributeNameByUserPropertyKey.cend(); ++it) {
        args.appendInt16(static_cast<qint16>(it.key().toInt()));
        args.appendString(it.value());
    }
    return args.toByteArray();
}

DirectoryFieldMapping DirectoryFieldMapping::fromByteArray(const QByteArray &bytes)
{
    // Starting from the empty mapping leaves a key that the bytes lack present with an empty name.
    // If a key occurs twice, the later name wins.
    DirectoryFieldMapping mapping;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        const qint16 keyNumber = reader.readInt16();
        const QString attribute = reader.readString();
        // Stops before a half-read pair gets into the map; the check after the loop then drops the
        // pairs read so far as well.
        if (reader.hasError())
            break;
        mapping.setAttributeName(UserPropertyKey::fromInt(keyNumber), attribute);
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return DirectoryFieldMapping();
    }
    return mapping;
}

QString DirectoryFieldMapping::toString() const
{
    ToStringBuilder builder(QStringLiteral("DirectoryFieldMapping"));
    for (auto it = m_attributeNameByUserPropertyKey.cbegin(); it != m_attributeNameByUserPropertyKey.cend(); ++it)
        builder.add(it.key().name(), it.value());
    return builder.toString();
}
