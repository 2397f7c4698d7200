#pragma once

#include "ldap_values.h"

#include <QList>
#include <QObject>
#include <QString>

class Engine;
class LdapClient;

// One connection to the configured directory server, bound with one distinguished name and password: the
// service account for synchronisation and user searches, or a user's own entry for a directory login. It
// connects at once and binds as soon as it is connected; its owner follows ldapClient()'s stateChanged (Bound
// is success, BindFailed, Disconnected and Error are failure). It never retries.
class DirectoryServerSession : public QObject
{
    Q_OBJECT

public:
    DirectoryServerSession(Engine *engine, const QString &dn, const QString &password, QObject *parent);

    LdapClient *ldapClient() const { return m_ldapClient; }
    const QString &dn() const { return m_dn; }

    // The attributes of the user entry this session binds as, kept for the login that found them.
    const QList<LdapAttribute> &userEntryAttributes() const { return m_userEntryAttributes; }
    void setUserEntryAttributes(const QList<LdapAttribute> &attributes) { m_userEntryAttributes = attributes; }

private slots:
    void onClientStateChanged();

private:
    Engine *m_engine;
    QString m_dn;
    QString m_password;
    LdapClient *m_ldapClient;
    QList<LdapAttribute> m_userEntryAttributes;
};
