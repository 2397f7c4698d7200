#include "request_context/request_origin.h"

#include "http_request.h"

#include <QSslSocket>
#include <QUrl>

namespace http_request_processor_impl {

bool originNamesHost(const QUrl &origin, const QByteArray &host)
{
    const QString scheme = origin.scheme();
    if (!origin.isValid() || origin.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || !origin.path().isEmpty()
        || origin.hasQuery() || origin.hasFragment() || !origin.userInfo().isEmpty()) {
        return false;
    }
    // The Host header read as the authority of a URL of the origin's scheme, so that both imply the same port.
    const QUrl hostUrl(scheme + QLatin1String("://") + QString::fromLatin1(host.trimmed()), QUrl::StrictMode);
    if (!hostUrl.isValid() || hostUrl.host().isEmpty() || !hostUrl.path().isEmpty() || hostUrl.hasQuery()
        || hostUrl.hasFragment() || !hostUrl.userInfo().isEmpty()) {
        return false;
    }
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return origin.host().compare(hostUrl.host(), Qt::CaseInsensitive) == 0
        && origin.port(defaultPort) == hostUrl.port(defaultPort);
}

bool comesFromOwnPage(const HttpRequest *request)
{
    const HttpHeaders headers = request->headers();
    QUrl origin;
    const QString originHeader = headers.header(QStringLiteral("Origin"));
    if (!originHeader.isEmpty()) {
        origin = QUrl(originHeader, QUrl::StrictMode);
    } else {
        const QUrl referer(headers.header(QStringLiteral("Referer")), QUrl::StrictMode);
        if (!referer.isValid() || !referer.userInfo().isEmpty())
            return false;
        origin.setScheme(referer.scheme());
        origin.setHost(referer.host());
        origin.setPort(referer.port());
    }
    auto *sslSocket = qobject_cast<QSslSocket *>(request->tcpSocket());
    const QLatin1String ownScheme(sslSocket && sslSocket->isEncrypted() ? "https" : "http");
    return origin.scheme() == ownScheme
        && originNamesHost(origin, headers.header(QStringLiteral("Host")).toLatin1());
}

} // namespace http_request_processor_impl
