/*
 * Maps one directory entry onto one local user, in steps that each read the user table afresh. A
 * caller asks for attributeNamesToFetch when it searches, then builds one object per entry and
 * calls sync, which turns away unusable names and local accounts before anything is written. The
 * user row is written first, because the picture and the password stamp are stored under its id
 * and are skipped when no user exists. Writes the engine refuses are logged and do not stop the
 * steps after them. Rows and pictures that already match are not written again.
 */
#include "directory_server_user_synchronizer_util.h"

#include "directory_server_options.h"
#include "engine.h"
#include "input_validators.h"
#include "server_property_engine.h"
#include "user.h"
#include "user_engine.h"
#include "user_picture.h"
#include "user_picture_engine.h"

#include <QDateTime>
#include <QDebug>

namespace {

qint64 nowUtcMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Tries the formats from strict to loose and gives an invalid QDate when none fits, which is also
// the result for an empty value. For 19800115000000Z the first two attempts fail, the first eight
// characters are 19800115, and the result is 15 January 1980.
QDate dateFromDirectory(const QString &value)
{
    QDate date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(value, Qt::RFC2822Date);
    if (!date.isValid()) // generalized time: 19800115000000Z
        date = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
    return date;
}

// Where an entry tells when its password last changed: OpenLDAP's password policy, Active Directory.
const QLatin1String kPasswordChangeAttributes[] = {QLatin1String("pwdChangedTime"), QLatin1String("pwdLastSet")};
// Where it tells when it last changed at all, for a directory that keeps no password time: OpenLDAP's change
// sequence number (finer than the second of the other), then the modification time every directory keeps.
const QLatin1String kModificationAttributes[] = {QLatin1String("entryCSN"), QLatin1String("modifyTimestamp")};
// Where it tells that the account is disabled.
const QLatin1String kAccountControlAttribute("userAccountControl");
const QLatin1String kLockedTimeAttribute("pwdAccountLockedTime");
constexpr qint64 kAccountDisableFlag = 0x2;
// An account locked by an administrator until he unlocks it, not by failed logins for a while.
constexpr char kAdministrativeLock[] = "000001010000Z";

} // namespace

// The engine is borrowed: nothing here deletes it, so it must outlive this object.
DirectoryServerUserSynchronizerUtil::DirectoryServerUserSynchronizerUtil(Engine *engine, const QString &userName,
                                                                         const QString &passwordHash,
                                                                         const QList<LdapAttribute> &attributes)
    : m_engine(engine)
    , m_userName(userName)
    , m_passwordHash(passwordHash)
    , m_attributes(attributes)
{
}

QString DirectoryServerUserSynchronizerUtil::localUserName(const QString &name)
{
    return name.toLower();
}

QStringList DirectoryServerUserSynchronizerUtil::attributeNamesToFetch(Engine *engine)
{
    const DirectoryServerOptions options = engine->serverPropertyEngine()->directoryServerOptions();
    QStringList names{options.attrNameForUserAuth()};
    // A property without a mapping has an empty attribute name and is left out of the request. Two
    // properties mapped to the same attribute put its name in the list twice.
    for (const UserPropertyKey &key : UserPropertyKey::allValues()) {
        const QString name = options.fieldMapping().attributeName(key);
        if (!name.isEmpty())
            names.append(name);
    }
    // These names are requested whatever the mapping says, because passwordStamp and isDisabled
    // can only judge what the search brought back. Both groups are needed: which of them an entry
    // carries is known only once it has arrived.
    for (const QLatin1String name : kPasswordChangeAttributes)
        names.append(name);
    for (const QLatin1String name : kModificationAttributes)
        names.append(name);
    names << kAccountControlAttribute << kLockedTimeAttribute;
    return names;
}

QString DirectoryServerUserSynchronizerUtil::passwordStamp(const QList<LdapAttribute> &attributes)
{
    QStringList parts;
    const auto addPresent = [&](const auto &names) {
        for (const QLatin1String name : names) {
            const LdapAttribute attribute = findAttribute(attributes, name);
            // The stamp uses the constant's spelling of the name, not the directory's, so a
            // directory that changes the letter case of its attribute names does not change the
            // stamp.
            if (!attribute.values.isEmpty())
                parts.append(QString(name) + QLatin1Char('=') + QString::fromUtf8(attribute.values.first()));
        }
    };
    addPresent(kPasswordChangeAttributes);
    // The modification attributes count only when the entry has no password time. Otherwise an
    // edit of a phone number, say, would change the stamp as a new password does. An entry with
    // pwdLastSet 5 and no pwdChangedTime gives "pwdLastSet=5;enabled", whatever its
    // modifyTimestamp.
    if (parts.isEmpty())
        addPresent(kModificationAttributes);
    // Always there, so that an account disabled, enabled and disabled again differs each time.
    parts.append(isDisabled(attributes) ? QStringLiteral("disabled") : QStringLiteral("enabled"));
    return parts.join(QLatin1Char(';'));
}

bool DirectoryServerUserSynchronizerUtil::isDisabled(const QList<LdapAttribute> &attributes)
{
    const LdapAttribute control = findAttribute(attributes, kAccountControlAttribute);
    const LdapAttribute lock = findAttribute(attributes, kLockedTimeAttribute);
    // The control value is a decimal bit field: 514 contains the bit 0x2 and means disabled, 512
    // does not. Text that is no number converts to 0 and counts as enabled. The lock must equal
    // the administrator's value exactly, so a lock with an ordinary time does not count as
    // disabled.
    return (!control.values.isEmpty() && (control.values.first().trimmed().toLongLong() & kAccountDisableFlag) != 0)
        || (!lock.values.isEmpty() && lock.values.first() == kAdministrativeLock);
}

LdapAttribute DirectoryServerUserSynchronizerUtil::findAttribute(const QList<LdapAttribute> &attributes,
                                                                 const QString &name)
{
    // Directories give attribute names in their own spelling (displayName, displayname): the case is not ours.
    for (const LdapAttribute &attribute : attributes) {
        if (attribute.type.compare(name, Qt::CaseInsensitive) == 0)
            return attribute;
    }
    // Callers test for empty values rather than for a missing attribute, so one absent from the
    // entry and one present without values are treated alike.
    return LdapAttribute(name, {});
}

DirectoryServerUserSynchronizerUtil::Result DirectoryServerUserSynchronizerUtil::sync()
{
    if (!UserNameInputValidator().validate(m_userName).isValid()) {
        qWarning().noquote() << "Can't synchronize User from Directory Server due to unsupported Tesmar user name "
                                "(validation failure), userName:"
                             << m_userName;
        return Result::UnsupportedUserName;
    }
    const User user = m_engine->userEngine()->userByUserName(m_userName);
    // An unknown name passes this check and leads to a new user. Only an existing user without the
    // directory flag stops the run for this entry.
    if (!user.isNull() && !user.properties().isUserFromDirectoryServer()) {
        qWarning().noquote() << "Directory Server entry conflicts with a local account, left alone, userName:"
                             << m_userName;
        return Result::LocalAccount;
    }
    createOrUpdateUser();
    createOrUpdateUserPicture();
    storePasswordStamp();
    return Result::Synchronized;
}

void DirectoryServerUserSynchronizerUtil::storePasswordStamp()
{
    // The user is looked up again because createOrUpdateUser may have only just given it an id. It
    // is still missing when the engine refused the creation, and then there is nothing to stamp.
    const User user = m_engine->userEngine()->userByUserName(m_userName);
    if (user.isNull())
        return;
    m_engine->userEngine()
        ->setDirectoryPasswordStamp(user.userId(), passwordStamp(m_attributes), isDisabled(m_attributes))
        .refusal()
        .log();
}

UserProperties DirectoryServerUserSynchronizerUtil::userPropertiesFromAttributes(const UserProperties &current) const
{
    const DirectoryFieldMapping mapping = m_engine->serverPropertyEngine()->directoryServerOptions().fieldMapping();
    // Starting from the current properties keeps those that have no mapping. A mapped property
    // follows the directory even when the entry lacks the attribute: a title removed there becomes
    // empty here.
    UserProperties properties = current;
    for (const UserPropertyKey &key : UserPropertyKey::allValues()) {
        const QString name = mapping.attributeName(key);
        if (name.isEmpty())
            continue;
        const LdapAttribute attribute = findAttribute(m_attributes, name);
        const QString value = attribute.values.isEmpty() ? QString() : QString::fromUtf8(attribute.values.first());
        switch (key.value()) {
        case UserPropertyKey::Title:
            properties.setTitle(value);
            break;
        case UserPropertyKey::FirstName:
            properties.setFirstName(value);
            break;
        case UserPropertyKey::MiddleName:
            properties.setMiddleName(value);
            break;
        case UserPropertyKey::LastName:
            properties.setLastName(value);
            break;
        case UserPropertyKey::Nickname:
            properties.setNickname(value);
            break;
        case UserPropertyKey::JobTitle:
            properties.setJobTitle(value);
            break;
        case UserPropertyKey::JobDepartment:
            properties.setJobDepartment(value);
            break;
        case UserPropertyKey::JobDescription:
            properties.setJobDescription(value);
            break;
        case UserPropertyKey::DateOfBirth:
            properties.setDateOfBirth(dateFromDirectory(value));
            break;
        case UserPropertyKey::PhoneNumbers:
            properties.setPhoneNumbers(LdapValueUtil::toStringList(attribute.values));
            break;
        case UserPropertyKey::SocialProfileUrls:
            properties.setSocialProfileUrls(LdapValueUtil::toStringList(attribute.values));
            break;
        case UserPropertyKey::PostalAddresses:
            properties.setPostalAddresses(LdapValueUtil::toStringList(attribute.values));
            break;
        case UserPropertyKey::EmailAddresses:
            properties.setEmailAddresses({value});
            break;
        // The avatar is among the keys that end here: its value is image bytes, not text, and
        // createOrUpdateUserPicture handles it.
        default:
            break;
        }
    }
    return properties;
}

void DirectoryServerUserSynchronizerUtil::createOrUpdateUser()
{
    UserEngine *users = m_engine->userEngine();
    const User user = users->userByUserName(m_userName);
    if (user.isNull()) {
        qInfo().noquote() << "Creating User from Directory Server, userName:" << m_userName;
        UserProperties properties = userPropertiesFromAttributes(UserProperties());
        // Without this flag the next sync would take the user for a local account and leave it
        // alone. Updates keep the flag because they start from the stored properties.
        properties.setIsUserFromDirectoryServer(true);
        const qint64 now = nowUtcMillis();
        // What the engine refuses is logged and tried again on the next synchronisation, as are the writes below.
        users
            ->createUser(
                User(users->nextUserId(), m_userName, m_passwordHash, UserStatus::Active, false, properties, now, now))
            .refusal()
            .log();
        return;
    }
    const UserProperties properties = userPropertiesFromAttributes(user.properties());
    // An unchanged entry stops here, so repeated runs neither move the user's update time nor
    // cause an update for it.
    if (m_passwordHash == user.passwordHash() && properties == user.properties())
        return;
    // Only the password hash, the properties and the update time change. Id, name, status,
    // administrator flag and creation time are carried over from the stored user.
    users
        ->updateUser(User(user.userId(), user.userName(), m_passwordHash, user.status(), user.isAdmin(), properties,
                          user.createdUtcMillis(), nowUtcMillis()))
        .refusal()
        .log();
}

void DirectoryServerUserSynchronizerUtil::createOrUpdateUserPicture()
{
    const QString name = m_engine->serverPropertyEngine()->directoryServerOptions().fieldMapping().attributeName(
        UserPropertyKey::UserAvatar);
    // Without a mapping for the avatar the directory has no say over pictures, and an existing one
    // stays.
    if (name.isEmpty())
        return;
    const User user = m_engine->userEngine()->userByUserName(m_userName);
    if (user.isNull())
        return;
    const LdapAttribute attribute = findAttribute(m_attributes, name);
    const QByteArray image = attribute.values.isEmpty() ? QByteArray() : attribute.values.first();
    UserPictureEngine *pictures = m_engine->userPictureEngine();
    // With a mapping, a missing or empty image means the user has no picture in the directory, so
    // the stored one is removed. The look-up first avoids a deletion on each run for users who
    // have none.
    if (image.isEmpty()) {
        if (!pictures->userPictureByUserId(user.userId()).isNull())
            pictures->deleteUserPictureByUserId(user.userId()).refusal().log();
        return;
    }
    // The bytes are compared in full, so an image that is the same as before is not stored again.
    if (pictures->userPictureByUserId(user.userId()).imageData() == image)
        return;
    const qint64 now = nowUtcMillis();
    pictures->createOrUpdateUserPicture(UserPicture(user.userId(), image, UserPictureProperties(), now, now))
        .refusal()
        .log();
}
