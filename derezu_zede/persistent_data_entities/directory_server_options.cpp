/*
 * Holds the default directory server settings and converts settings to and from a positional list.
 * Writer and reader must keep the same order and types. Host and port travel as two elements and
 * are joined again on reading, while the field mapping travels as one nested byte array in its own
 * format. Empty bytes give the null record, not the defaults.
 */
#include "directory_server_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

namespace {

// The standard port for LDAP over TLS, matching the defaults, which have SSL switched on.
constexpr quint16 kDefaultLdapsPort = 636;
// One hour: 60 * 60 * 1000 milliseconds.
constexpr qint64 kDefaultUserSyncIntervalInMillis = 3600000;

} // namespace

const DirectoryServerOptions &DirectoryServerOptions::defaultOptions()
{
    // The server itself is off, but user synchronisation is already on, so it applies with the
    // hourly interval once an operator enables the server without changing that flag.
    static const DirectoryServerOptions options(false, HostPort(QString(), kDefaultLdapsPort), true, QString(),
                                                QString(), QString(), QString(), true,
                                                kDefaultUserSyncIntervalInMillis,
                                                DirectoryFieldMapping::defaultMapping());
    return options;
}

QByteArray DirectoryServerOptions::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendBool(m_isDirectoryServerEnabled);
    args.appendString(m_hostPort.host());
    // Unsigned, because ports go up to 65535: as a signed 16-bit number, 40000 would turn into
    // -25536.
    args.appendUInt16(m_hostPort.port());
    args.appendBool(m_isSslEnabled);
    args.appendString(m_adminDn);
    args.appendString(m_adminPassword);
    args.appendString(m_baseDnForUserAuth);
    args.appendString(m_attrNameForUserAuth);
    args.appendBool(m_isUserSyncEnabled);
    args.appendInt64(m_userSyncIntervalInMillis);
    args.appendByteArray(m_fieldMapping.toByteArray());
    return args.toByteArray();
}

DirectoryServerOptions DirectoryServerOptions::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return DirectoryServerOptions();
    ArgReader reader(bytes);
    const bool isDirectoryServerEnabled = reader.readBool();
    const QString host = reader.readString();
    const quint16 port = reader.readUInt16();
    const bool isSslEnabled = reader.readBool();
    const QString adminDn = reader.readString();
    const QString adminPassword = reader.readString();
    const QString baseDnForUserAuth = reader.readString();
    const QString attrNameForUserAuth = reader.readString();
    const bool isUserSyncEnabled = reader.readBool();
    const qint64 userSyncIntervalInMillis = reader.readInt64();
    const QByteArray fieldMappingBytes = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return DirectoryServerOptions();
    }
    // A nested mapping that cannot be read does not fail the whole record: its own fromByteArray
    // logs the error and gives the empty mapping, and the other settings are kept.
    return DirectoryServerOptions(isDirectoryServerEnabled, HostPort(host, port), isSslEnabled, adminDn,
                                  adminPassword, baseDnForUserAuth, attrNameForUserAuth, isUserSyncEnabled,
                                  userSyncIntervalInMillis, DirectoryFieldMapping::fromByteArray(fieldMappingBytes));
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(DirectoryServerOptions)
