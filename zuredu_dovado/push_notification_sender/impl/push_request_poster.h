#pragma once

// Posts every push request of the process through one network access manager and logs the failures; successful
// pushes are not logged. The instance is made on first use and lives until the application object goes, so a
// request posted shortly before the sender is destroyed still completes.
//
// Main thread only.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslError>

class QNetworkAccessManager;
class QNetworkRequest;

namespace push_notification_sender_impl {

class PushRequestPoster : public QObject
{
    Q_OBJECT

public:
    static PushRequestPoster *instance();

    // The body goes as indented JSON in UTF-8.
    void post(const QNetworkRequest &request, const QJsonObject &body);

    // The text of a request's URL fit for the log: its path, which holds device tokens, only by its length.
    static QString urlTextForLog(const QUrl &url);

    // Requests posted and not finished yet.
    int inFlightCount() const { return m_inFlightCount; }
    // Closes the idle connections to the push services.
    void closeIdleConnections();

signals:
    // After each reply, successful or not; lets tests wait for the outcome.
    void requestFinished();

private slots:
    void onNetworkReplyFinished();
    void onSslErrors(const QList<QSslError> &errors);

private:
    PushRequestPoster();

    QNetworkAccessManager *m_networkAccessManager;
    int m_inFlightCount = 0;
};

} // namespace push_notification_sender_impl
