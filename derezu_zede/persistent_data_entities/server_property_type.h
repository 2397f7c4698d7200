/*
 * Numbers the kinds of server setting and gives each its name, as constants that the ValueEnum
 * template works from. The traits struct carries the numbers, names and fallback, while the class
 * below it is the type other code passes around.
 */
#pragma once

// Which server-wide setting a server property holds; the number is what the SERVER_PROPERTY table stores.

#include "value_enum.h"

struct ServerPropertyTypeTraits {
    // The stored number identifies the setting in existing rows, so a number must keep its
    // meaning. 5 and 6 are unassigned here. A new kind needs an enumerator and an entry in names.
    enum Value : qint8 {
        Undefined = 0,
        BasicGlobalPermissions = 1,
        WebApiAccessTokens = 2,
        BasicPublicRoomPermissions = 3,
        BasicPrivateRoomPermissions = 4,
        ServerPushNotificationOptions = 7,
        DirectoryServerOptions = 8,
        SmtpServerOptions = 9,
        UserSelfRegistrationOptions = 10,
        ServerId = 11,
        SelfSignedSslCertificateOptions = 12,
        WebClientOptions = 13
    };
    static constexpr ValueEnumName names[] = {{Undefined, "Undefined"},
                                              {BasicGlobalPermissions, "BasicGlobalPermissions"},
                                              {WebApiAccessTokens, "WebApiAccessTokens"},
                                              {BasicPublicRoomPermissions, "BasicPublicRoomPermissions"},
                                              {BasicPrivateRoomPermissions, "BasicPrivateRoomPermissions"},
                                              {ServerPushNotificationOptions, "ServerPushNotificationOptions"},
                                              {DirectoryServerOptions, "DirectoryServerOptions"},
                                              {SmtpServerOptions, "SmtpServerOptions"},
                                              {UserSelfRegistrationOptions, "UserSelfRegistrationOptions"},
                                              {ServerId, "ServerId"},
                                              {SelfSignedSslCertificateOptions, "SelfSignedSslCertificateOptions"},
                                              {WebClientOptions, "WebClientOptions"}};
    // Undefined is also the type of a default-constructed ServerProperty.
    static constexpr Value catchAll = Undefined;
    static constexpr const char *fromIntText = "Unexpected value:";
};

// The inherited constructors let a plain enumerator initialize the class, as ServerProperty does
// for its m_type member.
class ServerPropertyType : public ValueEnum<ServerPropertyType, ServerPropertyTypeTraits> {
public:
    using ValueEnum::ValueEnum;
};
