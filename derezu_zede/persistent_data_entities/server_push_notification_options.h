#pragma once

// The settings of push notifications to Android and iOS devices, stored as a server property.

#include "custom_push_options.h"
#include "firebase_options.h"
#include "value_fields.h"

#include <QByteArray>
#include <QString>

class ServerPushNotificationOptions
{
#define ServerPushNotificationOptions_FIELDS(F)                                                                        \
    F(bool, isPushNotificationsEnabledForAndroid, {}, Value)                                                           \
    F(bool, isPushNotificationsEnabledForIOS, {}, Value)                                                               \
    F(bool, isUseCustomPushOptionsForAndroid, {}, Value)                                                               \
    F(bool, isUseCustomPushOptionsForIOS, {}, Value)                                                                   \
    F(CustomPushOptionsForAndroid, customPushOptionsForAndroid, {}, Text)                                              \
    F(CustomPushOptionsForIOS, customPushOptionsForIOS, {}, Text)
    TESMAR_VALUE_FIELDS(ServerPushNotificationOptions)

public:
    // The settings in force while the database holds no such property.
    static const ServerPushNotificationOptions &defaultOptions();

    // Enabled for Android or for iOS; the null flag is not consulted.
    bool isPushNotificationsEnabledForAnyPlatform() const;
    // The identifiers of the custom Android project when it is in use, three empty strings otherwise.
    FirebaseOptions firebaseOptions() const;

    // Puts privateKey into the custom Android options of *options (which become non-null), keeping the other
    // six strings and every other field. Strips the key from options sent to clients, and restores the stored
    // key when a client sends options without one.
    static void replaceCustomAndroidPrivateKey(const QString &privateKey, ServerPushNotificationOptions *options);

    // Always six elements, also for the null record.
    QByteArray toByteArray() const;
    // Reads the six-element form and the one-flag form of earlier versions; bytes that cannot be read give the
    // null record with one critical line.
    static ServerPushNotificationOptions fromByteArray(const QByteArray &bytes);

    // Every field takes part; the custom iOS options have no fields and always compare equal.
    friend bool operator==(const ServerPushNotificationOptions &, const ServerPushNotificationOptions &) = default;
};
