/*
 * Keeps one lazily made poster and turns the end of a request into a log line and a signal. post()
 * connects the reply to the two slots and counts it. The finished slot takes it off the count,
 * logs an error with the URL's path hidden, and only then emits requestFinished, so a listener
 * finds the warning already written.
 */
#include "push_request_poster.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace push_notification_sender_impl {

namespace {

PushRequestPoster *g_instance = nullptr;

void deleteInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

} // namespace

PushRequestPoster *PushRequestPoster::instance()
{
    // Deleted with the application object rather than at static destruction, when Qt Network is already gone.
    if (!g_instance) {
        g_instance = new PushRequestPoster();
        // deleteInstance() also resets the pointer, so a later application object gets a new
        // poster and a new registration.
        qAddPostRoutine(deleteInstance);
    }
    return g_instance;
}

PushRequestPoster::PushRequestPoster()
    : m_networkAccessManager(new QNetworkAccessManager(this))
{
    // Replies delete themselves after finishing: the slots need no deleteLater() and must not keep
    // the pointer.
    m_networkAccessManager->setAutoDeleteReplies(true);
}

QString PushRequestPoster::urlTextForLog(const QUrl &url)
{
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        + QStringLiteral("/<path of %1 characters>").arg(url.path().size());
}

void PushRequestPoster::post(const QNetworkRequest &request, const QJsonObject &body)
{
    QNetworkReply *reply =
        m_networkAccessManager->post(request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    connect(reply, &QNetworkReply::sslErrors, this, &PushRequestPoster::onSslErrors);
    connect(reply, &QNetworkReply::finished, this, &PushRequestPoster::onNetworkReplyFinished);
    ++m_inFlightCount;
}

void PushRequestPoster::closeIdleConnections()
{
    m_networkAccessManager->clearConnectionCache();
}

void PushRequestPoster::onNetworkReplyFinished()
{
    --m_inFlightCount;
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply && reply->error() != QNetworkReply::NoError) {
        // Qt's error texts quote the URL, whose path carries the device token.
        QString errorText = reply->errorString();
        const QString logUrl = urlTextForLog(reply->url());
        // The display form lacks a password that the full form keeps, so both spellings are
        // replaced.
        errorText.replace(reply->url().toString(), logUrl);
        errorText.replace(reply->url().toDisplayString(), logUrl);
        qWarning().noquote() << "Cannot send push notification:" << errorText << ";"
                             << QString::fromUtf8(reply->readAll());
    }
    emit requestFinished();
}

void PushRequestPoster::onSslErrors(const QList<QSslError> &errors)
{
    // The errors are not ignored, so the request fails and is logged again as a warning by
    // onNetworkReplyFinished().
    qCritical() << "TLS errors on a push notification request:" << errors;
}

} // namespace push_notification_sender_impl
