/*
 * Decides whether a request was sent by a page of the very site it addresses, comparing parsed
 * URLs instead of text. The request overload gathers the headers and the state of the socket, the
 * string overload builds the page's origin and checks its scheme, and originNamesHost compares
 * host and port. Nothing is kept between calls.
 */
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
    // Over https, "example.org" and "example.org:443" both give 443 and match; "example.org:8443"
    // does not.
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return origin.host().compare(hostUrl.host(), Qt::CaseInsensitive) == 0
        && origin.port(defaultPort) == hostUrl.port(defaultPort);
}

bool comesFromOwnPage(const QString &origin, const QString &referer, const QByteArray &host, bool isEncrypted)
{
    QUrl page;
    // A present Origin decides alone: "null" parses without a scheme and fails below, with no
    // fallback to the Referer.
    if (!origin.isEmpty()) {
        page = QUrl(origin, QUrl::StrictMode);
    } else {
        // User info must be refused here, as the cut-down copy no longer shows it.
        const QUrl referringPage(referer, QUrl::StrictMode);
        if (!referringPage.isValid() || !referringPage.userInfo().isEmpty())
            return false;
        page.setScheme(referringPage.scheme());
        page.setHost(referringPage.host());
        page.setPort(referringPage.port());
    }
    const QLatin1String ownScheme(isEncrypted ? "https" : "http");
    return page.scheme() == ownScheme && originNamesHost(page, host);
}

bool comesFromOwnPage(const HttpRequest *request)
{
    const HttpHeaders headers = request->headers();
    return comesFromOwnPage(headers.header(QStringLiteral("Origin")), headers.header(QStringLiteral("Referer")),
                            headers.header(QStringLiteral("Host")).toLatin1(), arrivedEncrypted(request));
}

bool arrivedEncrypted(const HttpRequest *request)
{
    auto *sslSocket = qobject_cast<QSslSocket *>(request->tcpSocket());
    return sslSocket && sslSocket->isEncrypted();
}

} // namespace http_request_processor_impl
