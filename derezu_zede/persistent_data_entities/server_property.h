#pragma once

// One server-wide setting as it is stored: its type and the serialized record. Converts each settings record
// into a property and back, and normalizes stored bytes when a property is rebuilt from a database row.

#include "directory_server_options.h"
#include "global_permissions.h"
#include "room_permissions.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_property_type.h"
#include "server_push_notification_options.h"
#include "smtp_server_options.h"
#include "user_self_registration_options.h"
#include "web_api_access_tokens.h"
#include "web_client_options.h"

#include <QByteArray>
#include <QString>

class ServerProperty
{
public:
    // The null property: type Undefined, no data.
    ServerProperty() = default;

    // Rebuilds a property from a stored row: record types come back in the record's current byte form, the
    // server id unchanged, Undefined as the null property.
    static ServerProperty fromTypeAndData(const ServerPropertyType &type, const QByteArray &data);

    static ServerProperty fromBasicGlobalPermissions(const GlobalPermissions &permissions);
    static ServerProperty fromWebApiAccessTokens(const WebApiAccessTokens &tokens);
    static ServerProperty fromBasicPublicRoomPermissions(const RoomPermissions &permissions);
    static ServerProperty fromBasicPrivateRoomPermissions(const RoomPermissions &permissions);
    static ServerProperty fromServerPushNotificationOptions(const ServerPushNotificationOptions &options);
    static ServerProperty fromDirectoryServerOptions(const DirectoryServerOptions &options);
    static ServerProperty fromSmtpServerOptions(const SmtpServerOptions &options);
    static ServerProperty fromUserSelfRegistrationOptions(const UserSelfRegistrationOptions &options);
    static ServerProperty fromServerId(const QByteArray &serverId);
    static ServerProperty fromSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &options);
    static ServerProperty fromWebClientOptions(const WebClientOptions &options);

    // The basic permission sets hold no Inherited value: what the stored set leaves open is Granted, and a
    // property of another type grants everything.
    GlobalPermissions toBasicGlobalPermissions() const;
    RoomPermissions toBasicPublicRoomPermissions() const;
    RoomPermissions toBasicPrivateRoomPermissions() const;
    // A property of another type gives no tokens, empty bytes or the null options.
    WebApiAccessTokens toWebApiAccessTokens() const;
    ServerPushNotificationOptions toServerPushNotificationOptions() const;
    DirectoryServerOptions toDirectoryServerOptions() const;
    SmtpServerOptions toSmtpServerOptions() const;
    UserSelfRegistrationOptions toUserSelfRegistrationOptions() const;
    QByteArray toServerId() const;
    SelfSignedSslCertificateOptions toSelfSignedSslCertificateOptions() const;
    WebClientOptions toWebClientOptions() const;

    bool isNull() const { return m_isNull; }
    const ServerPropertyType &type() const { return m_type; }
    const QByteArray &data() const { return m_data; }

    bool operator==(const ServerProperty &other) const
    {
        return m_isNull == other.m_isNull && m_type == other.m_type && m_data == other.m_data;
    }

    QString toString() const;

private:
    ServerProperty(const ServerPropertyType &type, const QByteArray &data);

    RoomPermissions toBasicRoomPermissions(ServerPropertyType::Value roomType) const;

    bool m_isNull = true;
    ServerPropertyType m_type = ServerPropertyType::Undefined;
    QByteArray m_data;
};
