/*
 * Supplies the default push settings, picks the Firebase identifiers to use, and converts the
 * settings to bytes and back. The byte form is a positional ArgList, so writer and reader must
 * agree on the order of elements. Reading first looks at the element count to tell the one-flag
 * form from the current one, and both forms end in the same kind of record.
 */
#include "server_push_notification_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

const ServerPushNotificationOptions &ServerPushNotificationOptions::defaultOptions()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Both platforms start enabled, with custom options off and empty.
    static const ServerPushNotificationOptions options(true, true, false, false, CustomPushOptionsForAndroid(),
                                                       CustomPushOptionsForIOS());
    return options;
}

bool ServerPushNotificationOptions::isPushNotificationsEnabledForAnyPlatform() const
{
    return m_isPushNotificationsEnabledForAndroid || m_isPushNotificationsEnabledForIOS;
}

FirebaseOptions ServerPushNotificationOptions::firebaseOptions() const
{
    // The flag decides, not the strings: custom identifiers that are filled in but switched off
    // are not returned.
    if (!m_isUseCustomPushOptionsForAndroid)
        return FirebaseOptions();
    return FirebaseOptions(m_customPushOptionsForAndroid.projectId(), m_customPushOptionsForAndroid.applicationId(),
                           m_customPushOptionsForAndroid.apiKey());
}

void ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(const QString &privateKey,
                                                                   ServerPushNotificationOptions *options)
{
    // This refers to the very member assigned below. The new value is built completely from it
    // before the assignment overwrites it.
    const CustomPushOptionsForAndroid &current = options->m_customPushOptionsForAndroid;
    options->m_customPushOptionsForAndroid =
        CustomPushOptionsForAndroid(current.projectId(), current.applicationId(), current.apiKey(),
                                    current.privateKeyId(), privateKey, current.clientEmail(), current.tokenUri());
}

QByteArray ServerPushNotificationOptions::toByteArray() const
{
    // The order here is the stored format. Each custom options record is nested as one byte array,
    // so a change inside it leaves the outer count at six.
    ArgList args;
    args.appendBool(m_isPushNotificationsEnabledForAndroid);
    args.appendBool(m_isPushNotificationsEnabledForIOS);
    args.appendBool(m_isUseCustomPushOptionsForAndroid);
    args.appendBool(m_isUseCustomPushOptionsForIOS);
    args.appendByteArray(m_customPushOptionsForAndroid.toByteArray());
    args.appendByteArray(m_customPushOptionsForIOS.toByteArray());
    return args.toByteArray();
}

ServerPushNotificationOptions ServerPushNotificationOptions::fromByteArray(const QByteArray &bytes)
{
    ArgList args;
    const bool isArgList = ArgList::fromByteArray(bytes, &args);
    // Only a count of exactly one selects the older form. A single true becomes enabled for
    // Android and iOS with both custom flags false.
    if (isArgList && args.size() == 1) {
        // Earlier versions stored one flag for all platforms.
        ArgReader reader(args);
        const bool isEnabled = reader.readBool();
        if (reader.hasError()) {
            qCritical() << reader.errorText();
            return ServerPushNotificationOptions();
        }
        return ServerPushNotificationOptions(isEnabled, isEnabled, false, false, CustomPushOptionsForAndroid(),
                                             CustomPushOptionsForIOS());
    }

    // A reader over the bytes again when they did not parse, so it reports why.
    ArgReader reader = isArgList ? ArgReader(args) : ArgReader(bytes);
    // Must mirror the order in toByteArray. The reads run through without a check in between, so
    // no value may be used before hasError has been asked.
    const bool isEnabledForAndroid = reader.readBool();
    const bool isEnabledForIOS = reader.readBool();
    const bool isUseCustomForAndroid = reader.readBool();
    const bool isUseCustomForIOS = reader.readBool();
    const QByteArray customForAndroid = reader.readByteArray();
    const QByteArray customForIOS = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return ServerPushNotificationOptions();
    }
    // The nested bytes are parsed only once the outer elements have been read without error.
    return ServerPushNotificationOptions(isEnabledForAndroid, isEnabledForIOS, isUseCustomForAndroid,
                                         isUseCustomForIOS, CustomPushOptionsForAndroid::fromByteArray(customForAndroid),
                                         CustomPushOptionsForIOS::fromByteArray(customForIOS));
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(ServerPushNotificationOptions)
