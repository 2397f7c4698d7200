/*
 * Keeps one server setting as a type tag plus the bytes of that type, and converts between this
 * pair and the typed records. The factories serialise a record into m_data; the readers compare
 * the tag before they decode, so asking for another type gives a default and not misread bytes.
 * fromTypeAndData takes raw data and sends it through the same factories. Basic permissions are
 * stored as given and resolved over all Granted only when they are read. toString uses the tag to
 * choose the matching reader.
 */
#include "server_property.h"

#include "permission_resolvers.h"
#include "to_string_builder.h"

#include <QDebug>

namespace {

// Lays a stored set over all Granted: what the set leaves Inherited becomes Granted.
GlobalPermissions resolvedOverAllGranted(const GlobalPermissions &stored)
{
    // The base has to be added first, since the order of the add calls is the order of the layers.
    GlobalPermissionsResolver resolver;
    resolver.add(GlobalPermissions::allGranted());
    resolver.add(stored);
    return resolver.resolve();
}

// The same layering for room permissions. If stored has canSendNudge Denied and canRecordMeetings
// Inherited, the result has them Denied and Granted.
RoomPermissions resolvedOverAllGranted(const RoomPermissions &stored)
{
    RoomPermissionsResolver resolver;
    resolver.add(RoomPermissions::allGranted(), false);
    resolver.add(stored, false);
    return resolver.resolve();
}

} // namespace

// Clears m_isNull whatever the arguments are, so a property with empty data still counts as
// present.
ServerProperty::ServerProperty(const ServerPropertyType &type, const QByteArray &data)
    : m_isNull(false)
    , m_type(type)
    , m_data(data)
{
}

// Most types are decoded and encoded again, so m_data holds the form this code writes and not
// necessarily the bytes passed in. Bytes that cannot be read are replaced by the fallback of their
// record: damaged room permissions are kept as all Denied, and an unreadable certificate record is
// kept as empty data.
ServerProperty ServerProperty::fromTypeAndData(const ServerPropertyType &type, const QByteArray &data)
{
    // Without a default label, compilers can warn about a type that has no case here.
    switch (type.value()) {
    // Undefined gives the default property without a log line, and data is ignored.
    case ServerPropertyType::Undefined:
        return ServerProperty();
    case ServerPropertyType::BasicGlobalPermissions:
        return fromBasicGlobalPermissions(GlobalPermissions::fromByteArray(data));
    case ServerPropertyType::WebApiAccessTokens:
        return fromWebApiAccessTokens(WebApiAccessTokens(data));
    case ServerPropertyType::BasicPublicRoomPermissions:
        return fromBasicPublicRoomPermissions(RoomPermissions::fromByteArray(data));
    case ServerPropertyType::BasicPrivateRoomPermissions:
        return fromBasicPrivateRoomPermissions(RoomPermissions::fromByteArray(data));
    case ServerPropertyType::ServerPushNotificationOptions:
        return fromServerPushNotificationOptions(ServerPushNotificationOptions::fromByteArray(data));
    case ServerPropertyType::DirectoryServerOptions:
        return fromDirectoryServerOptions(DirectoryServerOptions::fromByteArray(data));
    case ServerPropertyType::SmtpServerOptions:
        return fromSmtpServerOptions(SmtpServerOptions::fromByteArray(data));
    case ServerPropertyType::UserSelfRegistrationOptions:
        return fromUserSelfRegistrationOptions(UserSelfRegistrationOptions::fromByteArray(data));
    case ServerPropertyType::ServerId:
        // The id has no record type of its own, so its bytes are taken over without a decoding
        // step.
        return fromServerId(data);
    case ServerPropertyType::SelfSignedSslCertificateOptions:
        return fromSelfSignedSslCertificateOptions(SelfSignedSslCertificateOptions::fromByteArray(data));
    case ServerPropertyType::WebClientOptions:
        return fromWebClientOptions(WebClientOptions::fromByteArray(data));
    }
    // Reached only by a type value without a case above. The name is logged, and the data is not
    // kept.
    const QString name = type.name();
    qCritical() << "Unhandled:" << name;
    return ServerProperty();
}

ServerProperty ServerProperty::fromBasicGlobalPermissions(const GlobalPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicGlobalPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromWebApiAccessTokens(const WebApiAccessTokens &tokens)
{
    return ServerProperty(ServerPropertyType::WebApiAccessTokens, tokens.toByteArray());
}

// Public and private sets share one byte form, so the type tag alone tells them apart once they
// are stored.
ServerProperty ServerProperty::fromBasicPublicRoomPermissions(const RoomPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicPublicRoomPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromBasicPrivateRoomPermissions(const RoomPermissions &permissions)
{
    return ServerProperty(ServerPropertyType::BasicPrivateRoomPermissions, permissions.toByteArray());
}

ServerProperty ServerProperty::fromServerPushNotificationOptions(const ServerPushNotificationOptions &options)
{
    return ServerProperty(ServerPropertyType::ServerPushNotificationOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromDirectoryServerOptions(const DirectoryServerOptions &options)
{
    return ServerProperty(ServerPropertyType::DirectoryServerOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromSmtpServerOptions(const SmtpServerOptions &options)
{
    return ServerProperty(ServerPropertyType::SmtpServerOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options)
{
    return ServerProperty(ServerPropertyType::UserSelfRegistrationOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromServerId(const QByteArray &serverId)
{
    return ServerProperty(ServerPropertyType::ServerId, serverId);
}

// Null options serialise to empty bytes. The property is then not null itself but has no data, and
// reading it gives null options again.
ServerProperty ServerProperty::fromSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options)
{
    return ServerProperty(ServerPropertyType::SelfSignedSslCertificateOptions, options.toByteArray());
}

ServerProperty ServerProperty::fromWebClientOptions(const WebClientOptions &options)
{
    return ServerProperty(ServerPropertyType::WebClientOptions, options.toByteArray());
}

GlobalPermissions ServerProperty::toBasicGlobalPermissions() const
{
    // A property that is null grants everything, without a look at its type or data.
    if (m_isNull)
        return GlobalPermissions::allGranted();
    GlobalPermissions stored;
    if (m_type == ServerPropertyType::BasicGlobalPermissions)
        stored = GlobalPermissions::fromByteArray(m_data);
    return resolvedOverAllGranted(stored);
}

RoomPermissions ServerProperty::toBasicPublicRoomPermissions() const
{
    return toBasicRoomPermissions(ServerPropertyType::BasicPublicRoomPermissions);
}

RoomPermissions ServerProperty::toBasicPrivateRoomPermissions() const
{
    return toBasicRoomPermissions(ServerPropertyType::BasicPrivateRoomPermissions);
}

// Shared by the public and the private reader; roomType is the tag that must match. A property
// holding public permissions therefore does not reveal them to the private reader, which gets all
// Granted instead.
RoomPermissions ServerProperty::toBasicRoomPermissions(ServerPropertyType::Value roomType) const
{
    if (m_isNull)
        return RoomPermissions::allGranted();
    // Stays all Inherited when the tag differs, which the resolver turns into all Granted.
    // Unreadable bytes under the right tag read as all Denied, and the granted base does not lift
    // that.
    RoomPermissions stored;
    if (m_type == roomType)
        stored = RoomPermissions::fromByteArray(m_data);
    return resolvedOverAllGranted(stored);
}

WebApiAccessTokens ServerProperty::toWebApiAccessTokens() const
{
    // Here and in the readers below the tag alone decides; m_isNull is not consulted.
    if (m_type != ServerPropertyType::WebApiAccessTokens)
        return WebApiAccessTokens();
    return WebApiAccessTokens(m_data);
}

// Decodes m_data on each call and keeps no decoded copy in the property, so a caller that needs
// several fields should hold on to the returned record.
ServerPushNotificationOptions ServerProperty::toServerPushNotificationOptions() const
{
    if (m_type != ServerPropertyType::ServerPushNotificationOptions)
        return ServerPushNotificationOptions();
    return ServerPushNotificationOptions::fromByteArray(m_data);
}

DirectoryServerOptions ServerProperty::toDirectoryServerOptions() const
{
    if (m_type != ServerPropertyType::DirectoryServerOptions)
        return DirectoryServerOptions();
    return DirectoryServerOptions::fromByteArray(m_data);
}

// A default record is returned for a property of another type, with no error reported. Callers
// that must tell this from stored default options have to check the type first.
SmtpServerOptions ServerProperty::toSmtpServerOptions() const
{
    if (m_type != ServerPropertyType::SmtpServerOptions)
        return SmtpServerOptions();
    return SmtpServerOptions::fromByteArray(m_data);
}

UserSelfRegistrationOptions ServerProperty::toUserSelfRegistrationOptions() const
{
    if (m_type != ServerPropertyType::UserSelfRegistrationOptions)
        return UserSelfRegistrationOptions();
    return UserSelfRegistrationOptions::fromByteArray(m_data);
}

// An empty result can mean a property of another type or a server id that was stored empty.
QByteArray ServerProperty::toServerId() const
{
    if (m_type != ServerPropertyType::ServerId)
        return QByteArray();
    return m_data;
}

// Another type gives null options silently, while unreadable bytes give the same null options
// after fromByteArray has logged a critical line.
SelfSignedSslCertificateOptions ServerProperty::toSelfSignedSslCertificateOptions() const
{
    if (m_type != ServerPropertyType::SelfSignedSslCertificateOptions)
        return SelfSignedSslCertificateOptions();
    return SelfSignedSslCertificateOptions::fromByteArray(m_data);
}

// A new property type needs a factory, a reader like this one, and a case in both fromTypeAndData
// and toString.
WebClientOptions ServerProperty::toWebClientOptions() const
{
    if (m_type != ServerPropertyType::WebClientOptions)
        return WebClientOptions();
    return WebClientOptions::fromByteArray(m_data);
}

QString ServerProperty::toString() const
{
    ToStringBuilder builder(QStringLiteral("ServerProperty"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_type"), m_type.name());
    // Every typed case returns by itself. The lines after the switch serve only Undefined and type
    // values without a case.
    switch (m_type.value()) {
    case ServerPropertyType::Undefined:
        break;
    case ServerPropertyType::BasicGlobalPermissions:
        builder.add(QStringLiteral("toBasicGlobalPermissions().toString()"), toBasicGlobalPermissions().toString());
        return builder.toString();
    case ServerPropertyType::WebApiAccessTokens:
        builder.add(QStringLiteral("toWebApiAccessTokens().toString()"), toWebApiAccessTokens().toString());
        return builder.toString();
    case ServerPropertyType::BasicPublicRoomPermissions:
        // Prints the resolved permissions, not the stored ones: a field stored as Inherited shows
        // up as Granted.
        builder.add(QStringLiteral("toBasicPublicRoomPermissions().toString()"),
                    toBasicPublicRoomPermissions().toString());
        return builder.toString();
    case ServerPropertyType::BasicPrivateRoomPermissions:
        builder.add(QStringLiteral("toBasicPrivateRoomPermissions().toString()"),
                    toBasicPrivateRoomPermissions().toString());
        return builder.toString();
    case ServerPropertyType::ServerPushNotificationOptions:
        builder.add(QStringLiteral("toServerPushNotificationOptions().toString()"),
                    toServerPushNotificationOptions().toString());
        return builder.toString();
    case ServerPropertyType::DirectoryServerOptions:
        builder.add(QStringLiteral("toDirectoryServerOptions().toString()"), toDirectoryServerOptions().toString());
        return builder.toString();
    case ServerPropertyType::SmtpServerOptions:
        builder.add(QStringLiteral("toSmtpServerOptions().toString()"), toSmtpServerOptions().toString());
        return builder.toString();
    case ServerPropertyType::UserSelfRegistrationOptions:
        builder.add(QStringLiteral("toUserSelfRegistrationOptions().toString()"),
                    toUserSelfRegistrationOptions().toString());
        return builder.toString();
    case ServerPropertyType::ServerId:
        // The id is raw bytes that need not be readable text, hence the hex form.
        builder.addHex(QStringLiteral("toServerId()"), toServerId());
        return builder.toString();
    case ServerPropertyType::SelfSignedSslCertificateOptions:
        // The nested text gives only the sizes of the two PEM texts, so the private key stays out
        // of the debug output. Printing m_data here would expose it.
        builder.add(QStringLiteral("toSelfSignedSslCertificateOptions().toString()"),
                    toSelfSignedSslCertificateOptions().toString());
        return builder.toString();
    case ServerPropertyType::WebClientOptions:
        builder.add(QStringLiteral("toWebClientOptions().toString()"), toWebClientOptions().toString());
        return builder.toString();
    }
    builder.add(QStringLiteral("m_type.name()"), m_type.name());
    // Without a known type the bytes cannot be interpreted and could hold sensitive content, so
    // only their number is printed.
    builder.add(QStringLiteral("m_data.size()"), QString::number(m_data.size()));
    return builder.toString();
}
