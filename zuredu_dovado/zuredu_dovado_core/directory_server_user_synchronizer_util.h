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

    // The login attribute, then every mapped attribute, in the order of the user property keys.
    static QStringList attributeNamesToFetch(Engine *engine);
    // The first attribute of that name, letter case ignored; an attribute without values when there is none.
    static LdapAttribute findAttribute(const QList<LdapAttribute> &attributes, const QString &name);

private:
    UserProperties userPropertiesFromAttributes(const UserProperties &current) const;
    void createOrUpdateUser();
    void createOrUpdateUserPicture();

    Engine *m_engine;
    QString m_userName;
    QString m_passwordHash;
    QList<LdapAttribute> m_attributes;
};
