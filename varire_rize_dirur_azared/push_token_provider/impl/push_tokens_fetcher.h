#pragma once

// One request for the token pair to the push-token service. The fetcher deletes itself: after done, after a
// failed request (logged), or when its time budget runs out first (silently, without done).

#include "push_token.h"

#include <QObject>
#include <QUrl>

class QNetworkReply;

namespace push_token_provider_impl {

class PushTokensFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultTimeoutMs = 10000;

    // serviceAddress: scheme, host and port of the push-token service.
    PushTokensFetcher(const QUrl &serviceAddress, QObject *parent, qint64 timeoutMs = kDefaultTimeoutMs);

    void fetch();

    // The service address with the fixed path and the query naming this server's version.
    static QUrl requestUrl(const QUrl &serviceAddress);

signals:
    void done(const PushTokens &pushTokens);

private:
    void onTokensReplyFinished(QNetworkReply *reply);

    QUrl m_serviceAddress;
    qint64 m_timeoutMs;
};

} // namespace push_token_provider_impl
