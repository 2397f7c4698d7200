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
    F(bool, isDirectoryServerEnabled, {}, Value)                                                                       \
    F(HostPort, hostPort, {}, Text)                                                                                    \
    F(bool, isSslEnabled, {}, Value)                                                                                   \
    F(QString, adminDn, {}, Value)                                                                                     \
    /* A secret: the text gives its length only. */                                                                    \
    F(QString, adminPassword, {}, Size)                                                                                \
    F(QString, baseDnForUserAuth, {}, Value)                                                                           \
    F(QString, attrNameForUserAuth, {}, Value)                                                                         \
    F(bool, isUserSyncEnabled, {}, Value)                                                                              \
    F(qint64, userSyncIntervalInMillis, {}, Value)                                                                     \
    F(DirectoryFieldMapping, fieldMapping, {}, Text)
    TESMAR_VALUE_FIELDS(DirectoryServerOptions)

public:
    // The settings in force while the database holds no such property.
    static const DirectoryServerOptions &defaultOptions();

    // Empty bytes for the null record, otherwise eleven positional elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static DirectoryServerOptions fromByteArray(const QByteArray &bytes);
};
