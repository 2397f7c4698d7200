#pragma once

// The settings of logins against and user synchronisation with an LDAP directory server, stored as a server
// property.

#include "directory_field_mapping.h"
#include "host_port.h"
#include "value_fields.h"

#include <QByteArray>
#include <QString>

class DirectoryServerOptions
{
#define DirectoryServerOptions_FIELDS(F)                                                                               \
    F(bool, isDirectoryServerEnabled, {}, "m_isDirectoryServerEnabled")                                                \
    F(HostPort, hostPort, {}, "m_hostPort.toString()")                                                                 \
    F(bool, isSslEnabled, {}, "m_isSslEnabled")                                                                        \
    F(QString, adminDn, {}, "m_adminDn")                                                                               \
    /* A secret: the text gives its length only. */                                                                    \
    F(QString, adminPassword, {}, "m_adminPassword.size()")                                                            \
    F(QString, baseDnForUserAuth, {}, "m_baseDnForUserAuth")                                                           \
    F(QString, attrNameForUserAuth, {}, "m_attrNameForUserAuth")                                                       \
    F(bool, isUserSyncEnabled, {}, "m_isUserSyncEnabled")                                                              \
    F(qint64, userSyncIntervalInMillis, {}, "m_userSyncIntervalInMillis")                                              \
    F(DirectoryFieldMapping, fieldMapping, {}, "m_fieldMapping.toString()")
    TESMAR_VALUE_FIELDS(DirectoryServerOptions)

public:
    // The settings in force while the database holds no such property.
    static const DirectoryServerOptions &defaultOptions();

    // Empty bytes for the null record, otherwise eleven positional elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static DirectoryServerOptions fromByteArray(const QByteArray &bytes);
};
