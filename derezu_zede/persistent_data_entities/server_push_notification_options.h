#pragma once

// The settings of push notifications to Android and iOS devices, stored as a server property.

#include "custom_push_options.h"
#include "firebase_options.h"

#include <QByteArray>
#include <QString>

class ServerPushNotificationOptions
{
public:
    ServerPushNotificationOptions() = default;
    ServerPushNotificationOptions(bool isPushNotificationsEnabledForAndroid, bool isPushNotificationsEnabledForIOS,
                                  bool isUseCustomPushOptionsForAndroid, bool isUseCustomPushOptionsForIOS,
                                  const CustomPushOptionsForAndroid &customPushOptionsForAndroid,
                                  const CustomPushOptionsForIOS &customPushOptionsForIOS);

    // The settings in force while the database holds no such property.
    static const ServerPushNotificationOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    bool isPushNotificationsEnabledForAndroid() const { return m_isPushNotificationsEnabledForAndroid; }
    bool isPushNotificationsEnabledForIOS() const { return m_isPushNotificationsEnabledForIOS; }
    bool isUseCustomPushOptionsForAndroid() const { return m_isUseCustomPushOptionsForAndroid; }
    bool isUseCustomPushOptionsForIOS() const { return m_isUseCustomPushOptionsForIOS; }
    const CustomPushOptionsForAndroid &customPushOptionsForAndroid() const { return m_customPushOptionsForAndroid; }
    const CustomPushOptionsForIOS &customPushOptionsForIOS() const { return m_customPushOptionsForIOS; }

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

    QString toString() const;

    // The custom iOS options have no fields and always compare equal.
    bool operator==(const ServerPushNotificationOptions &other) const;
    bool operator!=(const ServerPushNotificationOptions &other) const { return !(*this == other); }

private:
    bool m_isNull = true;
    bool m_isPushNotificationsEnabledForAndroid = false;
    bool m_isPushNotificationsEnabledForIOS = false;
    bool m_isUseCustomPushOptionsForAndroid = false;
    bool m_isUseCustomPushOptionsForIOS = false;
    CustomPushOptionsForAndroid m_customPushOptionsForAndroid;
    CustomPushOptionsForIOS m_customPushOptionsForIOS;
};
