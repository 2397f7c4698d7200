#include "user_properties.h"

#include "arg_map.h"
#include "property_record_writer.h"
#include "to_string_builder.h"
#include "user_property_key.h"

#include <QDebug>

#include <limits>

namespace {

// Written under the birth-date key for a profile without a birth date.
constexpr qint32 NoDateOfBirth = -1;

QString listText(const QStringList &list)
{
    return QLatin1Char('{') + list.join(QLatin1String(", ")) + QLatin1Char('}');
}

qint32 julianDayOf(const QDate &date)
{
    if (!date.isValid())
        return NoDateOfBirth;
    const qint64 julianDay = date.toJulianDay();
    // The stored number is 32 bits wide; a date beyond it cannot be kept and must not wrap into another date.
    if (julianDay < std::numeric_limits<qint32>::min() || julianDay > std::numeric_limits<qint32>::max()) {
        qCritical() << "Date of birth out of range:" << julianDay;
        return NoDateOfBirth;
    }
    return qint32(julianDay);
}

} // namespace

const QString &UserProperties::emailAddress() const
{
    static const QString empty;
    return m_emailAddresses.isEmpty() ? empty : m_emailAddresses.constFirst();
}

void UserProperties::setEmailAddress(const QString &address)
{
    m_emailAddresses = QStringList{address};
}

QByteArray UserProperties::toByteArray() const
{
    PropertyRecordWriter writer(16, 256);
    writer.writeString(UserPropertyKey::Title, m_title);
    writer.writeString(UserPropertyKey::FirstName, m_firstName);
    writer.writeString(UserPropertyKey::MiddleName, m_middleName);
    writer.writeString(UserPropertyKey::LastName, m_lastName);
    writer.writeString(UserPropertyKey::Nickname, m_nickname);
    writer.writeInt32(UserPropertyKey::DateOfBirth, julianDayOf(m_dateOfBirth));
    writer.writeString(UserPropertyKey::JobTitle, m_jobTitle);
    writer.writeString(UserPropertyKey::JobDepartment, m_jobDepartment);
    writer.writeString(UserPropertyKey::JobDescription, m_jobDescription);
    writer.writeStringList(UserPropertyKey::PhoneNumbers, m_phoneNumbers);
    writer.writeStringList(UserPropertyKey::EmailAddresses, m_emailAddresses);
    writer.writeStringList(UserPropertyKey::SocialProfileUrls, m_socialProfileUrls);
    writer.writeStringList(UserPropertyKey::PostalAddresses, m_postalAddresses);
    writer.writeByteArray(UserPropertyKey::PersonalGlobalPermissions, m_personalGlobalPermissions.toByteArray());
    writer.writeBool(UserPropertyKey::IsUserForcedToChangeItsPassword, m_isUserForcedToChangeItsPassword);
    writer.writeBool(UserPropertyKey::IsUserFromDirectoryServer, m_isUserFromDirectoryServer);
    return writer.toByteArray();
}

UserProperties UserProperties::fromByteArray(const QByteArray &bytes)
{
    UserProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;

    result.m_title = map.stringValue(UserPropertyKey::Title, QString());
    result.m_firstName = map.stringValue(UserPropertyKey::FirstName, QString());
    result.m_middleName = map.stringValue(UserPropertyKey::MiddleName, QString());
    result.m_lastName = map.stringValue(UserPropertyKey::LastName, QString());
    result.m_nickname = map.stringValue(UserPropertyKey::Nickname, QString());
    // A profile that holds no birth date has none: the fallback is the null date, not Julian day 0.
    const qint32 julianDay = map.int32Value(UserPropertyKey::DateOfBirth, NoDateOfBirth);
    if (julianDay != NoDateOfBirth)
        result.m_dateOfBirth = QDate::fromJulianDay(julianDay);
    result.m_jobTitle = map.stringValue(UserPropertyKey::JobTitle, QString());
    result.m_jobDepartment = map.stringValue(UserPropertyKey::JobDepartment, QString());
    result.m_jobDescription = map.stringValue(UserPropertyKey::JobDescription, QString());
    result.m_phoneNumbers = map.stringListValue(UserPropertyKey::PhoneNumbers, QStringList());
    result.m_emailAddresses = map.stringListValue(UserPropertyKey::EmailAddresses, QStringList());
    result.m_socialProfileUrls = map.stringListValue(UserPropertyKey::SocialProfileUrls, QStringList());
    result.m_postalAddresses = map.stringListValue(UserPropertyKey::PostalAddresses, QStringList());
    result.m_personalGlobalPermissions =
        GlobalPermissions::fromByteArray(map.byteArrayValue(UserPropertyKey::PersonalGlobalPermissions, QByteArray()));
    result.m_isUserForcedToChangeItsPassword = map.boolValue(UserPropertyKey::IsUserForcedToChangeItsPassword, false);
    result.m_isUserFromDirectoryServer = map.boolValue(UserPropertyKey::IsUserFromDirectoryServer, false);
    return result;
}

QString UserProperties::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserProperties"));
    builder.add(QStringLiteral("m_title"), m_title);
    builder.add(QStringLiteral("m_firstName"), m_firstName);
    builder.add(QStringLiteral("m_middleName"), m_middleName);
    builder.add(QStringLiteral("m_lastName"), m_lastName);
    builder.add(QStringLiteral("m_nickname"), m_nickname);
    builder.add(QStringLiteral("m_dateOfBirth.toString()"), m_dateOfBirth.toString(Qt::TextDate));
    builder.add(QStringLiteral("m_jobTitle"), m_jobTitle);
    builder.add(QStringLiteral("m_jobDepartment"), m_jobDepartment);
    builder.add(QStringLiteral("m_jobDescription"), m_jobDescription);
    builder.add(QStringLiteral("m_phoneNumbers"), listText(m_phoneNumbers));
    builder.add(QStringLiteral("m_emailAddresses"), listText(m_emailAddresses));
    builder.add(QStringLiteral("m_socialProfileUrls"), listText(m_socialProfileUrls));
    builder.add(QStringLiteral("m_postalAddresses"), listText(m_postalAddresses));
    builder.add(QStringLiteral("m_personalGlobalPermissions.toString()"), m_personalGlobalPermissions.toString());
    builder.addBool(QStringLiteral("m_isUserForcedToChangeItsPassword"), m_isUserForcedToChangeItsPassword);
    builder.addBool(QStringLiteral("m_isUserFromDirectoryServer"), m_isUserFromDirectoryServer);
    return builder.toString();
}
