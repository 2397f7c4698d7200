#pragma once

// The settings that administrators change while the server runs, one stored record per type. A getter gives
// the type's default while the type was never stored; a setter stores the value and announces it, unless its
// stored bytes would not change.

#include "directory_server_options.h"
#include "global_permissions.h"
#include "room_permissions.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_push_notification_options.h"
#include "smtp_server_options.h"
#include "user_self_registration_options.h"
#include "web_api_access_tokens.h"
#include "web_client_options.h"

#include <QByteArray>
#include <QObject>

class ServerPropertyEngine : public QObject
{
public:
    explicit ServerPropertyEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // The basic permission sets never hold Inherited: what a stored set leaves open, and every permission of a
    // set never stored, is Granted.
    virtual GlobalPermissions basicGlobalPermissions() = 0;
    virtual void setBasicGlobalPermissions(const GlobalPermissions &value) = 0;
    virtual RoomPermissions basicPublicRoomPermissions() = 0;
    virtual void setBasicPublicRoomPermissions(const RoomPermissions &value) = 0;
    virtual RoomPermissions basicPrivateRoomPermissions() = 0;
    virtual void setBasicPrivateRoomPermissions(const RoomPermissions &value) = 0;
    // No token while never stored.
    virtual WebApiAccessTokens webApiAccessTokens() = 0;
    virtual void setWebApiAccessTokens(const WebApiAccessTokens &value) = 0;
    virtual ServerPushNotificationOptions serverPushNotificationOptions() = 0;
    virtual void setServerPushNotificationOptions(const ServerPushNotificationOptions &value) = 0;
    virtual DirectoryServerOptions directoryServerOptions() = 0;
    virtual void setDirectoryServerOptions(const DirectoryServerOptions &value) = 0;
    virtual SmtpServerOptions smtpServerOptions() = 0;
    virtual void setSmtpServerOptions(const SmtpServerOptions &value) = 0;
    virtual UserSelfRegistrationOptions userSelfRegistrationOptions() = 0;
    virtual void setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &value) = 0;
    // The server's permanent id. The first read of a database without one makes 16 random bytes, stores and
    // announces them; only a GUI tool gets the empty id instead and stores nothing.
    virtual QByteArray serverId() = 0;
    virtual void setServerId(const QByteArray &value) = 0;
    // The null options (no certificate, no key) while never stored.
    virtual SelfSignedSslCertificateOptions selfSignedSslCertificateOptions() = 0;
    virtual void setSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &value) = 0;
    virtual WebClientOptions webClientOptions() = 0;
    virtual void setWebClientOptions(const WebClientOptions &value) = 0;
};
