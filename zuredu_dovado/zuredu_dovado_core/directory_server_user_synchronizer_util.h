#pragma once

#include "ldap_values.h"
#include "user_properties.h"

#include <QList>
#include <QString>
#include <QStringList>

class Engine;

// Creates or updates one local user, and the user's picture, from the attributes of one directory entry.
// Only accounts that came from the directory are touched: a local account of the same name is left alone.
class DirectoryServerUserSynchronizerUtil
{
public:
    enum class Result {
        Synchronized, // created, updated or already equal (or the engine refused the change, which it logs)
        UnsupportedUserName, // the name is no valid local user name; nothing changed
        LocalAccount, // a local account that is not from the directory holds the name; nothing changed
    };

    // userName: the local user name, already folded by localUserName. passwordHash: the stored form to keep for the user.
    DirectoryServerUserSynchronizerUtil(Engine *engine, const QString &userName, const QString &passwordHash,
                                        const QList<LdapAttribute> &attributes);

    Result sync();

    // The local name of a directory user, and the name a login of it is checked and counted under: a directory
    // finds a name whatever its letter case, so the name is taken in lower case.
    static QString localUserName(const QString &name);

    // The login attribute, every mapped attribute in the order of the user property keys, then the attributes of
    // passwordStamp.
    static QStringList attributeNamesToFetch(Engine *engine);
    // What the entry tells of its password: when it last changed where the directory keeps that (pwdChangedTime of
    // OpenLDAP's password policy, pwdLastSet of Active Directory), otherwise when the entry last changed at all
    // (entryCSN, modifyTimestamp); and whether the account is disabled (the ACCOUNTDISABLE flag of Active
    // Directory's userAccountControl, or the administrator's lock 000001010000Z in pwdAccountLockedTime). A change
    // of it ends the user's sessions and token (UserEngine::setDirectoryPasswordStamp).
    static QString passwordStamp(const QList<LdapAttribute> &attributes);
    // Whether the entry tells that the account is disabled, as passwordStamp reads it.
    static bool isDisabled(const QList<LdapAttribute> &attributes);
    // The first attribute of that name, letter case ignored; an attribute without values when there is none.
    static LdapAttribute findAttribute(const QList<LdapAttribute> &attributes, const QString &name);

private:
    UserProperties userPropertiesFromAttributes(const UserProperties &current) const;
    void createOrUpdateUser();
    void createOrUpdateUserPicture();
    void storePasswordStamp();

    Engine *m_engine;
    QString m_userName;
    QString m_passwordHash;
    QList<LdapAttribute> m_attributes;
};
