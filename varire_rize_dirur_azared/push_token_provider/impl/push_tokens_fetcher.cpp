/*
 * Asks the push-token service once for its token pair and hands the result on through done.
 * fetch() starts the time budget and sends a GET request; an answer without a network error is
 * decoded and emitted, after which the fetcher deletes itself. On a network error or a timeout
 * done is not emitted, so the owner must not wait for it. Timer and handlers need a running event
 * loop.
 */
#include "push_tokens_fetcher.h"

#include "green_timer.h"
#include "push_token_server_reply.h"
#include "tesmar_version.h"
#include "version.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace push_token_provider_impl {

PushTokensFetcher::PushTokensFetcher(const QUrl &serviceAddress, QObject *parent, qint64 timeoutMs)
    : QObject(parent)
    , m_serviceAddress(serviceAddress)
    , m_timeoutMs(timeoutMs)
{
}

QUrl PushTokensFetcher::requestUrl(const QUrl &serviceAddress)
{
    QUrl url = serviceAddress;
    // Replaces the whole path, so a service address with the path /base keeps its scheme, host and
    // port but loses /base. setQuery() below likewise drops a query the address came with.
    url.setPath(QStringLiteral("/pushtoken/api/v1/push_tokens"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tesmar-version"),
                       Version(TESMAR_VERSION_MAJOR, TESMAR_VERSION_MINOR, TESMAR_VERSION_PATCH, TESMAR_VERSION_BUILD)
                           .toString());
    url.setQuery(query);
    return url;
}

void PushTokensFetcher::fetch()
{
    // A request still running when the budget ends is dropped with the fetcher; the next check tries again.
    auto *timer = new GreenTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(m_timeoutMs);
    connect(timer, &GreenTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        // Destroying the fetcher destroys its child manager too, which ends a request still in
        // progress.
        deleteLater();
    });
    timer->start();

    auto *manager = new QNetworkAccessManager(this);
    manager->setAutoDeleteReplies(true);
    // The reply is verified like every other TLS connection: certificate errors fail the request.
    QNetworkReply *reply = manager->get(QNetworkRequest(requestUrl(m_serviceAddress)));
    // With the fetcher as context object, the handler is disconnected when the fetcher is
    // destroyed and cannot run on a dead object.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onTokensReplyFinished(reply); });
}

void PushTokensFetcher::onTokensReplyFinished(QNetworkReply *reply)
{
    // This branch leaves the fetcher alive; the timer from fetch() is still running and deletes it
    // when the budget ends.
    if (reply->error() != QNetworkReply::NoError) {
        // The query never reaches the log.
        const QString url = reply->request().url().toString().section(QLatin1Char('?'), 0, 0);
        qWarning().noquote() << QStringLiteral("Can't access the pushtoken API at: \"") + url +
                                    QStringLiteral("\". Likely you need to open this address in the firewall.") +
                                    QStringLiteral(" Push notifications for mobile clients will not work until this "
                                                   "issue is resolved.");
        return;
    }
    PushTokenServerReply serverReply;
    PushTokenJsonUtil::fromJson(reply->readAll(), &serverReply);
    emit done(serverReply.m_pushTokens);
    qDebug() << "Push tokens received successfully from pushtoken server";
    deleteLater();
}

} // namespace push_token_provider_impl
