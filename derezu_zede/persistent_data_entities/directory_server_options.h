#pragma once

// The settings of logins against and user synchronisation with an LDAP directory server, stored as a server
// property.

#include "directory_field_mapping.h"
#include "host_port.h"

#include <QByteArray>
#include <QString>

class DirectoryServerOptions
{
public:
    DirectoryServerOptions() = default;
    DirectoryServerOptions(bool isDirectoryServerEnabled, const HostPort &hostPort, bool isSslEnabled,
                           const QString &adminDn, const QString &adminPassword, const QString &baseDnForUserAuth,
                           const QString &attrNameForUserAuth, bool isUserSyncEnabled,
                           qint64 userSyncIntervalInMillis, const DirectoryFieldMapping &fieldMapping);

    // The settings in force while the database holds no such property.
    static const DirectoryServerOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isDirectoryServerEnabled() const { return m_isDirectoryServerEnabled; }
    const HostPort &hostPort() const { return m_hostPort; }
    bool isSslEnabled() const { return m_isSslEnabled; }
    const QString &adminDn() const { return m_adminDn; }
    const QString &adminPassword() const { return m_adminPassword; }
    const QString &baseDnForUserAuth() const { return m_baseDnForUserAuth; }
    const QString &attrNameForUserAuth() const { return m_attrNameForUserAuth; }
    bool isUserSyncEnabled() const { return m_isUserSyncEnabled; }
    qint64 userSyncIntervalInMillis() const { return m_userSyncIntervalInMillis; }
    const DirectoryFieldMapping &fieldMapping() const { return m_fieldMapping; }

    // Empty bytes for the null record, otherwise eleven positional elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static DirectoryServerOptions fromByteArray(const QByteArray &bytes);

    // The admin password appears only by its length.
    QString toString() const;

private:
    bool m_isNull = true;
    bool m_isDirectoryServerEnabled = false;
    HostPort m_hostPort;
    bool m_isSslEnabled = false;
    QString m_adminDn;
    QString m_adminPassword;
    QString m_baseDnForUserAuth;
    QString m_attrNameForUserAuth;
    bool m_isUserSyncEnabled = false;
    qint64 m_userSyncIntervalInMillis = 0;
    DirectoryFieldMapping m_fieldMapping;
};
