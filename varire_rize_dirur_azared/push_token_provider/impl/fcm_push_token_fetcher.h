#pragma once

// One OAuth 2.0 JWT bearer exchange with the token endpoint of an own Firebase project's service account: posts
// an assertion signed with the account's key and reads the access token and its lifetime from the answer. The
// fetcher reports done once, also on failure (with a null token and the error text), and then deletes itself.

#include "push_token.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace push_token_provider_impl {

struct FcmPushTokenFetcherSettings
{
    bool m_isNull = true;
    QString m_projectId; // carried, not used by the exchange
    QString m_privateKeyId;
    QString m_privateKey; // PEM, possibly with literal "\n" sequences in place of line breaks
    QString m_clientEmail;
    QUrl m_tokenUri;
};

class FcmPushTokenFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultTimeoutMs = 10000;
    // The one scope the server's own requests need: sending messages through FCM.
    static constexpr const char *kMessagingScope = "https://www.googleapis.com/auth/firebase.messaging";

    FcmPushTokenFetcher(const FcmPushTokenFetcherSettings &settings, QObject *parent,
                        qint64 timeoutMs = kDefaultTimeoutMs);

    void fetch();

    // The signed assertion; empty when the key does not load or signing fails.
    QString createJwt() const;
    // The token of the endpoint's answer; a null token with *error set when a member is missing or wrong.
    static PushToken parseResponse(const QByteArray &body, QString *error);

signals:
    void done(const PushToken &fcmPushToken, const QString &errorString);

private slots:
    void onNetworkReplyFinished();
    void finalize(const PushToken &fcmPushToken, const QString &errorString);

private:
    FcmPushTokenFetcherSettings m_settings;
    qint64 m_timeoutMs;
    bool m_isFinished = false;
};

} // namespace push_token_provider_impl
