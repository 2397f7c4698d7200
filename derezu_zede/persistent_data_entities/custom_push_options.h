#pragma once

// The push settings of an operator's own project, part of the server push notification options: for Android
// the Firebase project and its service account, for iOS a record without fields that only holds its place.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

class CustomPushOptionsForAndroid
{
#define CustomPushOptionsForAndroid_FIELDS(F)                                                                          \
    F(QString, projectId, {}, Value)                                                                                   \
    F(QString, applicationId, {}, Value)                                                                               \
    /* The secrets (API key, private key id, private key): the text gives their lengths only. */                       \
    F(QString, apiKey, {}, Size)                                                                                       \
    F(QString, privateKeyId, {}, Size)                                                                                 \
    F(QString, privateKey, {}, Size)                                                                                   \
    F(QString, clientEmail, {}, Value)                                                                                 \
    F(QString, tokenUri, {}, Value)
    TESMAR_VALUE_FIELDS(CustomPushOptionsForAndroid)

public:
    // Empty bytes for the null record, otherwise an ArgList of the seven strings in field order.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static CustomPushOptionsForAndroid fromByteArray(const QByteArray &bytes);

    friend bool operator==(const CustomPushOptionsForAndroid &, const CustomPushOptionsForAndroid &) = default;
};

class CustomPushOptionsForIOS
{
public:
    QByteArray toByteArray() const { return QByteArray(); }
    static CustomPushOptionsForIOS fromByteArray(const QByteArray &) { return CustomPushOptionsForIOS(); }
    QString toString() const;

    friend bool operator==(const CustomPushOptionsForIOS &, const CustomPushOptionsForIOS &) { return true; }
};
