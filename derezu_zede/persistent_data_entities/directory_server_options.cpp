#include "directory_server_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

namespace {

constexpr quint16 kDefaultLdapsPort = 636;
constexpr qint64 kDefaultUserSyncIntervalInMillis = 3600000;

} // namespace

DirectoryServerOptions::DirectoryServerOptions(bool isDirectoryServerEnabled, const HostPort &hostPort,
                                               bool isSslEnabled, const QString &adminDn,
                                               const QString &adminPassword, const QString &baseDnForUserAuth,
                                               const QString &attrNameForUserAuth, bool isUserSyncEnabled,
                                               qint64 userSyncIntervalInMillis,
                                               const DirectoryFieldMapping &fieldMapping)
    : m_isNull(false)
    , m_isDirectoryServerEnabled(isDirectoryServerEnabled)
    , m_hostPort(hostPort)
    , m_isSslEnabled(isSslEnabled)
    , m_adminDn(adminDn)
    , m_adminPassword(adminPassword)
    , m_baseDnForUserAuth(baseDnForUserAuth)
    , m_attrNameForUserAuth(attrNameForUserAuth)
    , m_isUserSyncEnabled(isUserSyncEnabled)
    , m_userSyncIntervalInMillis(userSyncIntervalInMillis)
    , m_fieldMapping(fieldMapping)
{
}

const DirectoryServerOptions &DirectoryServerOptions::defaultOptions()
{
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
    return DirectoryServerOptions(isDirectoryServerEnabled, HostPort(host, port), isSslEnabled, adminDn,
                                  adminPassword, baseDnForUserAuth, attrNameForUserAuth, isUserSyncEnabled,
                                  userSyncIntervalInMillis, DirectoryFieldMapping::fromByteArray(fieldMappingBytes));
}

QString DirectoryServerOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("DirectoryServerOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_isDirectoryServerEnabled"), m_isDirectoryServerEnabled);
    builder.add(QStringLiteral("m_hostPort.toString()"), m_hostPort.toString());
    builder.addBool(QStringLiteral("m_isSslEnabled"), m_isSslEnabled);
    builder.add(QStringLiteral("m_adminDn"), m_adminDn);
    builder.add(QStringLiteral("m_adminPassword.size()"), QString::number(m_adminPassword.size()));
    builder.add(QStringLiteral("m_baseDnForUserAuth"), m_baseDnForUserAuth);
    builder.add(QStringLiteral("m_attrNameForUserAuth"), m_attrNameForUserAuth);
    builder.addBool(QStringLiteral("m_isUserSyncEnabled"), m_isUserSyncEnabled);
    builder.add(QStringLiteral("m_userSyncIntervalInMillis"), QString::number(m_userSyncIntervalInMillis));
    builder.add(QStringLiteral("m_fieldMapping.toString()"), m_fieldMapping.toString());
    return builder.toString();
}
