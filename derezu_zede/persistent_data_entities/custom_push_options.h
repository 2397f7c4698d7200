#pragma once

// The push settings of an operator's own project, part of the server push notification options: for Android
// the Firebase project and its service account, for iOS a record without fields that only holds its place.

#include <QByteArray>
#include <QString>

class CustomPushOptionsForAndroid
{
public:
    CustomPushOptionsForAndroid() = default;
    CustomPushOptionsForAndroid(const QString &projectId, const QString &applicationId, const QString &apiKey,
                                const QString &privateKeyId, const QString &privateKey, const QString &clientEmail,
                                const QString &tokenUri);

    bool isNull() const { return m_isNull; }
    const QString &projectId() const { return m_projectId; }
    const QString &applicationId() const { return m_applicationId; }
    const QString &apiKey() const { return m_apiKey; }
    const QString &privateKeyId() const { return m_privateKeyId; }
    const QString &privateKey() const { return m_privateKey; }
    const QString &clientEmail() const { return m_clientEmail; }
    const QString &tokenUri() const { return m_tokenUri; }

    // Empty bytes for the null record, otherwise an ArgList of the seven strings in field order.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static CustomPushOptionsForAndroid fromByteArray(const QByteArray &bytes);

    // The secrets (API key, private key id, private key) appear only by their length.
    QString toString() const;

    friend bool operator==(const CustomPushOptionsForAndroid &, const CustomPushOptionsForAndroid &) = default;

private:
    bool m_isNull = true;
    QString m_projectId;
    QString m_applicationId;
    QString m_apiKey;
    QString m_privateKeyId;
    QString m_privateKey;
    QString m_clientEmail;
    QString m_tokenUri;
};

class CustomPushOptionsForIOS
{
public:
    QByteArray toByteArray() const { return QByteArray(); }
    static CustomPushOptionsForIOS fromByteArray(const QByteArray &) { return CustomPushOptionsForIOS(); }
    QString toString() const;

    friend bool operator==(const CustomPushOptionsForIOS &, const CustomPushOptionsForIOS &) { return true; }
};
