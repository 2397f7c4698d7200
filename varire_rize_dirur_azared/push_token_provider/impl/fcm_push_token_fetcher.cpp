/*
 * Trades a signed JWT for an access token over HTTP. fetch() starts the time budget and posts the
 * assertion from createJwt(); the answer, a network error and the timeout all end in finalize(),
 * which emits done and schedules the deletion of the fetcher. Timer and network manager are
 * children of the fetcher and go with it. The work is driven by signals, so the owning thread
 * needs a running event loop.
 */
#include "fcm_push_token_fetcher.h"

#include "green_timer.h"
#include "json_reader.h"
#include "json_web_token.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace push_token_provider_impl {

FcmPushTokenFetcher::FcmPushTokenFetcher(const FcmPushTokenFetcherSettings &settings, QObject *parent,
                                         qint64 timeoutMs)
    : QObject(parent)
    , m_settings(settings)
    , m_timeoutMs(timeoutMs)
{
}

QString FcmPushTokenFetcher::createJwt() const
{
    // Read once, so that both time claims rest on the same second: issued at 1000 means expiring
    // at 4600.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    JsonWebToken token;
    token.setAlgorithm(JsonWebToken::RS256);
    token.setKeyId(m_settings.m_privateKeyId);
    token.setIssuer(m_settings.m_clientEmail);
    token.setAudience(m_settings.m_tokenUri.toString());
    token.setIssuedAt(now);
    token.setExpiration(now + 3600);
    token.setClaim(QStringLiteral("scope"), QString::fromLatin1(kMessagingScope));

    // Keys pasted from a service account's JSON file keep its escaped line breaks.
    QString pem = m_settings.m_privateKey;
    // Turns the two characters backslash and n into a real line break, which the PEM format needs
    // between its lines. A key that already has real breaks passes unchanged.
    pem.replace(QLatin1String("\\n"), QLatin1String("\n"));
    PrivateKey key;
    key.loadFromString(pem);
    return token.encode(key);
}

void FcmPushTokenFetcher::fetch()
{
    auto *timer = new GreenTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_timeoutMs);
    connect(timer, &GreenTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        finalize(PushToken(), QStringLiteral("Timeout"));
    });
    timer->start();

    // Every byte outside the unreserved set is percent-encoded, so the form decodes to exactly these values.
    const QByteArray body =
        "assertion=" + QUrl::toPercentEncoding(createJwt()) +
        "&grant_type=" + QUrl::toPercentEncoding(QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer"));
    QNetworkRequest request(m_settings.m_tokenUri);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    auto *manager = new QNetworkAccessManager(this);
    // The manager schedules the reply's deletion once it has finished, so the body has to be read
    // in the finished handler and the pointer must not be kept.
    manager->setAutoDeleteReplies(true);
    QNetworkReply *reply = manager->post(request, body);
    connect(reply, &QNetworkReply::finished, this, &FcmPushTokenFetcher::onNetworkReplyFinished);
}

void FcmPushTokenFetcher::onNetworkReplyFinished()
{
    // sender() is set only while a signal is being delivered; a direct call of this slot ends in
    // the error branch.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply) {
        finalize(PushToken(), QStringLiteral("QNetworkReply expected"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finalize(PushToken(), reply->errorString());
        return;
    }
    QString error;
    const PushToken token = parseResponse(reply->readAll(), &error);
    // Success and a bad answer take the same way out: the error text is empty only when the token
    // was read.
    finalize(token, error);
}

PushToken FcmPushTokenFetcher::parseResponse(const QByteArray &body, QString *error)
{
    JsonReader reader(body);
    const qint64 expiresIn = reader.readInt64(QStringLiteral("expires_in"));
    const QString accessToken = reader.readString(QStringLiteral("access_token"), JsonReader::NotBlank);
    // Both members are read before this check, so one test covers them both.
    if (reader.hasErrors()) {
        *error = reader.errors().toString();
        return PushToken();
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The answer gives a lifetime, the token stores a moment: 3599 seconds received at 1000 expire
    // at 4599. Counting starts when the answer is parsed.
    return PushToken(accessToken, QDateTime::fromSecsSinceEpoch(now + expiresIn, Qt::UTC));
}

void FcmPushTokenFetcher::finalize(const PushToken &fcmPushToken, const QString &errorString)
{
    // The budget may end while the answer is being read; the fetcher reports once.
    if (m_isFinished)
        return;
    // Set before the signal, so a receiver that causes another call here during done cannot
    // trigger a second report.
    m_isFinished = true;
    if (!errorString.isEmpty())
        qCritical().noquote() << errorString;
    emit done(fcmPushToken, errorString);
    // Deferred, because this runs inside a signal handler of the fetcher's own timer or reply,
    // which must outlive the call.
    deleteLater();
}

} // namespace push_token_provider_impl
